/*
 * Writes chosen traces of an open SEG-Y or SU file to a new SEG-Y, SU or text file, optionally cut
 * to a time window. ReadSaveParams turns the typed edits into a SaveAsChoice; the constructor then
 * fixes the byte order and the sample window first_ to last_, on which the headers and traces
 * rely. Both writers check the source, open a replacing file, let forEachTrace pick the traces and
 * pass its status to finish. For a trace, the delay field gives a Placement, which maps output
 * samples to file samples. record_, work_ and written_ are shared between these steps, so one
 * object runs one save at a time.
 */
#include "output/save_as.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/header_records.h"
#include "data/seis_file.h"
#include "expr/expr_eval.h"
#include "headers/seis_hdr_descr.h"
#include "output/output_file.h"
#include "output/segy_header_order.h"
#include "codec/ibm_float.h"
#include "codec/byte_order.h"
#include "codec/ebcdic.h"
#include "util/error.h"
#include "codec/sample_codec.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

constexpr const char* kParameterError = "Parameter error : ";
constexpr const char* kSaved = "Saving has successfully finished";
constexpr const char* kAborted = "Saving has been aborted!";
constexpr const char* kNoTraceChosen = "No trace matches the trace choice; nothing was written";
constexpr const char* kCannotSave = "Cannot save data!";

// Leaves r.ok at its default; ReadSaveParams sets it once everything has passed. focus names the
// edit box the message belongs to.
SaveAsParamsResult failure(std::string reason, SaveAsField focus) {
  SaveAsParamsResult r;
  r.message = kParameterError + reason;
  r.focus = focus;
  return r;
}

// Blanks and control characters off both ends; the inside is kept.
std::string trimmed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

// A typed number cut toward zero; values beyond any trace number or header value are held at a
// bound that keeps differences of two of them inside 64 bits.
int64_t cutToInteger(double v) {
  // Two values at opposite bounds differ by 2e18, well below the 9.2e18 a signed 64-bit integer
  // holds.
  constexpr double kBound = 1e18;
  // Converting a NaN to an integer is undefined, so it becomes 0. Other values lose their
  // fraction: 2.9 gives 2 and -2.9 gives -2.
  if (std::isnan(v)) return 0;
  return static_cast<int64_t>(std::trunc(std::clamp(v, -kBound, kBound)));
}

// An empty walk counts as complete, which also avoids dividing by zero. The result is cut down, so
// trace 3 of 8 reports 37.
int percent(int64_t i, int64_t n) { return n < 1 ? 100 : static_cast<int>(i * 100 / n); }

}  // namespace

// ----- parameters -----------------------------------------------------------------------------

int SaveAs::MaxTimeMs(const SeisFile& file) {
  // The time of the last sample, rounded to whole milliseconds: 1001 samples at 0.002 s give
  // 2000.5, cut to 2000. The std::min keeps the cast to int within range.
  const double ms = (file.sampleCount(true) - 1) * file.sampleInterval() * 1000 + 0.5;
  return ms > 0 ? static_cast<int>(std::min(ms, 2147483647.0)) : 0;
}

// Checks the edits in the order expression, time window, trace range, and returns at the first
// problem with the field to focus. Edits that the chosen mode doesn't use are not parsed, so bad
// text in them does no harm.
SaveAsParamsResult SaveAs::ReadSaveParams(const SaveAsEdits& edits, const SeisFile& file) {
  SaveAsChoice c;
  c.expressionPage = edits.expressionPage;
  c.allTraces = edits.allTraces;
  c.header = edits.header;
  c.wholeTraces = edits.wholeTraces;
  // These values stay in the choice when no range is typed: traces 1 to the last, with step 0
  // meaning no stepping.
  c.min = 1;
  c.max = file.traceCount();
  c.step = 0;

  if (edits.expressionPage) {
    c.expression = trimmed(edits.expression);
    // Compiled here just to find errors before anything is written. The choice carries the text,
    // and forEachTrace compiles it again for the walk.
    ExprEval expression;
    expression.setHeaderNames(&file.hdrDescr());
    expression.setExp(c.expression);
    if (c.expression.empty() || !expression.getErr().empty())
      return failure("Expression error!" + unknownNameOf(expression), SaveAsField::Expression);
  }

  if (!edits.wholeTraces) {
    int tmin = 0, tmax = 0;
    try {
      tmin = parseInt(edits.tmMin);
    } catch (const Error& e) {
      return failure(e.what(), SaveAsField::TmMin);
    }
    try {
      tmax = parseInt(edits.tmMax);
    } catch (const Error& e) {
      return failure(e.what(), SaveAsField::TmMax);
    }
    // The time of the last sample in milliseconds: 1001 samples at 0.002 s allow times up to 2000.
    const double limit = (file.sampleCount(true) - 1) * file.sampleInterval() * 1000;
    // Equal times are refused too, so a window needs a Tmax beyond its Tmin.
    if (tmin >= tmax) return failure("Tmax should be greater then Tmin", SaveAsField::TmMax);
    if (tmin < 0 || tmin > limit)
      return failure(std::string("Tmin should be >= 0 ") + "and <= " + formatText("%g", limit),
                     SaveAsField::TmMin);
    if (tmax < 0 || tmax > limit)
      return failure("Tmax should be >=  0 and < " + formatText("%g", limit), SaveAsField::TmMax);
    // The edits are in milliseconds, the choice in seconds, the unit of the file's sample
    // interval.
    c.tmin = tmin / 1000.0;
    c.tmax = tmax / 1000.0;
  }

  if (!edits.expressionPage && !edits.allTraces) {
    double min = 0, max = 0, step = 0;
    const struct {
      const std::string* text;
      double* value;
      SaveAsField field;
    } boxes[] = {{&edits.trMin, &min, SaveAsField::TrMin},
                 {&edits.trMax, &max, SaveAsField::TrMax},
                 {&edits.trStep, &step, SaveAsField::TrStep}};
    // Parsed in the order of the table, so the first box that can't be read gets the focus.
    for (const auto& box : boxes) {
      try {
        *box.value = parseReal(*box.text);
      } catch (const Error& e) {
        return failure(e.what(), box.field);
      }
    }
    // Written as a negated comparison so that a NaN fails as well; the checks below follow the
    // same pattern.
    if (!(step >= 0)) return failure("'Hdr step' should be >= 0", SaveAsField::TrMin);
    if (!(max >= min)) return failure("'Hdr max' should be >= 'Hdr min.'", SaveAsField::TrMin);
    // Header 0 stands for the trace number, counted from 1, so the range must lie inside the file.
    // Values of other headers have no such limits.
    if (edits.header == 0) {
      const std::string limit = formatInt64("%lld", static_cast<long long>(file.traceCount() + 1));
      const double n = static_cast<double>(file.traceCount());
      if (!(min >= 1 && min <= n))
        return failure("'Hdr min' should be > 0 and < " + limit, SaveAsField::TrMin);
      if (!(max >= 1 && max <= n))
        return failure("'Hdr max' should be > 0 and < " + limit, SaveAsField::TrMax);
    }
    // Cut after the checks, so a typed step of 0.5 becomes 0 and selects every value in the range.
    c.min = cutToInteger(min);
    c.max = cutToInteger(max);
    c.step = cutToInteger(step);
  }

  SaveAsParamsResult r;
  r.ok = true;
  r.choice = c;
  return r;
}

// ----- set-up ---------------------------------------------------------------------------------

SaveAs::SaveAs(SeisFile& file, const SaveAsParams& params) : file_(file), params_(params) {
  // ns_ bounds the time window and the length handed to processing; fileSamples_ bounds what may
  // be read from a record. Negative counts become 0.
  ns_ = std::max(0, file.sampleCount(true));
  fileSamples_ = std::max(0, file.sampleCount(false));
  format_ = file.formatCode();
  inputBytes_ = bytesPerSample(format_);
  dt_ = file.sampleInterval();
  sourceBig_ = file.isBigEndian();
  sourceIbmLittle_ = !file.samplesBigEndian();
  // A big-endian source stays big-endian whatever was asked; the parameter matters for
  // little-endian sources.
  outBig_ = params.bigEndian || sourceBig_;
  // Bytes 17-18 of the binary header hold the sample interval in microseconds. It is kept for SU
  // traces whose own interval field is 0.
  if (file.isOpen()) binaryIntervalUs_ = loadUInt16(file.binaryHeader() + 16, sourceBig_);
  if (params.choice.wholeTraces || !(dt_ > 0)) {
    // Whole traces keep every input sample: the output is long enough for the largest delay
    // padding, so that no trace loses its end to it.
    first_ = 0;
    // 1000 samples with a largest padding of 50 give last_ = 1049. largestPadding reads dt_,
    // sourceBig_ and fileSamples_, so they must be set before this point.
    last_ = std::max(ns_, fileSamples_ + largestPadding()) - 1;
  } else {
    // Adding 0.5 before the cast rounds to the nearest sample: 0.2 s at 0.002 s gives 100.5, so
    // sample 100. Clamping first keeps the cast within the range of int.
    first_ = static_cast<int>(std::clamp(params.choice.tmin / dt_ + 0.5, 0.0, double(ns_)));
    last_ = static_cast<int>(std::clamp(params.choice.tmax / dt_ + 0.5, 0.0, double(ns_)));
    // The clamp lets ns_ itself through, one past the last sample, and last_ is inclusive.
    last_ = std::min(last_, ns_ - 1);
    if (last_ < first_) last_ = first_ - 1;  // an empty window
  }
}

// Walks the headers of the whole file once to find the longest run of zeros a positive delay will
// need. Without a valid interval or headers of the expected size there is no padding.
int SaveAs::largestPadding() {
  if (!(dt_ > 0) || !file_.isOpen() || file_.headerRecordSize() != kTraceHeaderSize) return 0;
  HeaderRecords records(file_);  // header records only
  int largest = 0;
  const int64_t n = file_.traceCount();
  for (int64_t k = 0; k < n; ++k)
    if (const uint8_t* header = records.Record(k)) largest = std::max(largest, paddingOf(delayOf(header)));
  // The padding never takes the samples per trace beyond what the 16-bit field holds, unless the
  // file's own traces are longer already.
  return std::min(largest, std::max(0, 65535 - fileSamples_));
}

// Run by both writers before the output is created, so a refusal leaves the disk untouched.
// refusal is filled in only when the result is false.
bool SaveAs::checkSource(OutputResult& refusal) const {
  if (!file_.isOpen() || file_.typeName() != "SEG-Y" || file_.recordSize() <= kTraceHeaderSize ||
      file_.headerRecordSize() != kTraceHeaderSize) {
    refusal = OutputResult::make(OutputResult::Status::Refused, "Save As needs an open SEG-Y or SU file");
    return false;
  }
  // Catches a time window that holds no samples, which the constructor marks by placing last_
  // before first_.
  if (outputSamples() <= 0) {
    refusal = OutputResult::make(OutputResult::Status::Refused, kCannotSave);
    return false;
  }
  const SeisHdrDescr& descr = file_.hdrDescr();
  if (params_.kind == SaveKind::Text && params_.includeHeaders) {
    // WriteText later uses these indices for names and values without checking them again.
    for (const int h : params_.textHeaders) {
      if (h < 0 || h >= descr.fieldCount()) {
        refusal = OutputResult::make(OutputResult::Status::Refused, "SegyHdrDecl: index error");
        return false;
      }
    }
  }
  return true;
}

// ----- trace conversion -----------------------------------------------------------------------

int SaveAs::delayOf(const uint8_t* record) const {
  // Bytes 109-110 of the trace header hold the delay in milliseconds as a signed number: 0xFF9C
  // reads as -100, not 65436.
  return static_cast<int16_t>(loadUInt16(record + 108, sourceBig_));
}

// The number of zero samples that bring a delayed trace back to time 0. At 2 ms, a delay of 100
// gives 50; a delay of 101 falls between samples and gives 0, as do zero and negative delays.
int SaveAs::paddingOf(int delayMs) const {
  if (delayMs <= 0 || !(dt_ > 0)) return 0;
  const double samples = delayMs / (dt_ * 1000);
  const double whole = std::round(samples);
  // The tolerance absorbs the rounding error of dt_ * 1000, which is seldom an exact double.
  return std::fabs(samples - whole) < 1e-9 ? static_cast<int>(whole) : 0;
}

// Finds where an output trace begins: offset is the file sample that lands on output sample 0,
// start is its time in milliseconds, and delay is that time as the header field can hold it. A
// negative offset means zeros come first.
SaveAs::Placement SaveAs::PlacementOf(int delayMs) const {
  Placement at;
  // Without an interval, times can't be turned into samples; first_ is 0 here, so the trace is
  // copied from its beginning.
  if (!(dt_ > 0)) {
    at.offset = first_;
    at.delay = delayMs;
    at.start = delayMs;
    return at;
  }
  const double dtMs = dt_ * 1000;
  const double samples = delayMs / dtMs;
  const bool onGrid = std::fabs(samples - std::round(samples)) < 1e-9;
  if (params_.choice.wholeTraces) {
    // Positive delays of whole samples are padded so that the trace starts at time 0; every other
    // trace keeps its samples and its start.
    const int e = paddingOf(delayMs);
    at.offset = -e;
    at.delay = e > 0 ? 0 : delayMs;
    at.start = at.delay;
    return at;
  }
  if (onGrid) {
    // At 2 ms with a window from 200 ms, first_ is 100. A trace delayed by 100 ms has its own
    // sample 0 at grid sample 50, so offset is 50 and start is 200.
    at.offset = first_ - static_cast<int64_t>(std::round(samples));
    at.start = first_ * dtMs;
    // The header field takes whole milliseconds, so a start of 1.5 is stored as 2 while start
    // itself keeps 1.5.
    at.delay = static_cast<int>(at.start + 0.5);
    return at;
  }
  // Off the grid: the first sample of the trace at or after the window's start whose time is a
  // whole millisecond, as the delay field can only say that.
  int64_t i = static_cast<int64_t>(std::ceil((first_ * dtMs - delayMs) / dtMs - 1e-9));
  // At 4 ms with a delay of 102 and a window from 200, 24.5 is rounded up to i = 25, whose time of
  // 202 is whole and ends the search at once. Intervals with a fraction of a millisecond may need
  // further steps.
  for (int tries = 0; tries < 1000; ++tries, ++i) {
    const double t = delayMs + i * dtMs;
    if (std::fabs(t - std::round(t)) < 1e-6) break;
  }
  at.offset = i;
  at.start = delayMs + i * dtMs;
  at.delay = static_cast<int>(std::lround(at.start));
  return at;
}

// Fills all m output samples: zeros up to lo, decoded samples from lo to hi, zeros after that.
// Window parts outside the recorded trace thus become silence instead of reads beyond the record.
void SaveAs::decodeWindow(const uint8_t* record, const Placement& at, float* out) const {
  const int64_t m = outputSamples();
  // Output sample j is sample j + offset of the file's trace.
  const int64_t lo = std::clamp<int64_t>(-at.offset, 0, m);
  // With offset -50, 1000 file samples and m = 1050, lo is 50 and hi 1050. With offset 900 and m =
  // 401, lo is 0 and hi 100. Using lo as the lower bound keeps hi from falling below it when the
  // two don't overlap.
  const int64_t hi = std::clamp<int64_t>(fileSamples_ - at.offset, lo, m);
  std::fill(out, out + lo, 0.0f);
  if (hi > lo) {
    // When hi > lo, lo is at least -offset, so lo + at.offset can't be negative.
    const uint8_t* samples = record + file_.sampleOffset() + (lo + at.offset) * inputBytes_;
    sampleDecoder(format_, file_.samplesBigEndian())(samples, out + lo, hi - lo);
  }
  std::fill(out + hi, out + m, 0.0f);
}

// Builds one complete output record in out, which needs room for the trace header and m samples of
// 4 bytes. The header is copied in source order and converted after the samples are done.
void SaveAs::BuildOutputTrace(const uint8_t* record, uint8_t* out, SaveKind kind) {
  const int64_t m = outputSamples();
  const Placement at = PlacementOf(delayOf(record));
  std::memcpy(out, record, kTraceHeaderSize);
  uint8_t* samples = out + kTraceHeaderSize;
  // Sample words are copied as they stand only when the output keeps their byte order.
  const bool raw =
      !params_.processing && ((kind == SaveKind::IbmSegy && format_ == 1 && sourceIbmLittle_ == !outBig_) ||
                              (kind != SaveKind::IbmSegy && format_ == 5 && sourceBig_ == outBig_));
  // Format 1 is IBM float and 5 is IEEE float. Copying avoids a conversion that could change bits;
  // the zero fill works for both, as four zero bytes are 0.0 in either format.
  if (raw) {
    const int64_t lo = std::clamp<int64_t>(-at.offset, 0, m);
    const int64_t hi = std::clamp<int64_t>(fileSamples_ - at.offset, lo, m);
    std::memset(samples, 0, static_cast<size_t>(4 * lo));
    if (hi > lo)
      std::memcpy(samples + 4 * lo, record + file_.sampleOffset() + 4 * (lo + at.offset),
                  static_cast<size_t>(4 * (hi - lo)));
    std::memset(samples + 4 * hi, 0, static_cast<size_t>(4 * (m - hi)));
  } else {
    // m can be shorter than the trace because of the window, or longer because of padding, so the
    // buffer takes the larger of the two. It grows but doesn't shrink, and is reused from trace to
    // trace.
    const size_t length = static_cast<size_t>(std::max<int64_t>(m, ns_));
    if (work_.size() < length) work_.resize(length);
    float* x = work_.data();
    decodeWindow(record, at, x);
    if (params_.processing) {
      // The chain runs over one whole trace length: the window first, zeros after it.
      std::fill(x + m, x + length, 0.0f);
      file_.processTrace(x, record);
    }
    if (kind == SaveKind::IbmSegy) {
      ieeeToIbmArray(x, samples, m);  // most significant byte first
      // Little-endian output needs the four bytes of each IBM word turned round.
      if (!outBig_)
        for (int64_t i = 0; i < m; ++i) std::reverse(samples + 4 * i, samples + 4 * i + 4);
    } else {
      encodeIeeeSamples(x, samples, m, outBig_);
    }
  }
  // This must come before the stores below: they write in the output order already, and a later
  // swap would reverse them.
  if (sourceBig_ != outBig_) swapTraceHeaderOrder(out);
  storeUInt16(out + 108, static_cast<uint16_t>(static_cast<int16_t>(at.delay)), outBig_);
  storeUInt16(out + 114, static_cast<uint16_t>(m), outBig_);
  // SU files have no binary header: every trace says its interval.
  if (kind == SaveKind::Su && loadUInt16(out + 116, outBig_) == 0) {
    // A trace interval that isn't 0 is kept. Otherwise the binary header's value is used, then dt_
    // in microseconds (0.002 s gives 2000) if it fits 16 bits, and failing that 0.
    const double us = std::round(dt_ * 1e6);
    const uint16_t interval = binaryIntervalUs_ != 0   ? binaryIntervalUs_
                              : us >= 1 && us <= 65535 ? static_cast<uint16_t>(us)
                                                       : 0;
    storeUInt16(out + 116, interval, outBig_);
  }
}

// ----- headers --------------------------------------------------------------------------------

std::vector<uint8_t> SaveAs::OutputTextHeader() {
  // The header is 40 lines of 80 characters without line ends. Starting from blanks pads short
  // lines and leaves missing ones empty.
  std::vector<uint8_t> text(3200, ' ');
  std::vector<std::string> lines = params_.textHeaderLines;
  if (lines.empty()) {
    const uint8_t* own = file_.textHeader();
    // The length is given explicitly because the 80-character lines follow one another without a
    // terminating zero.
    for (int i = 0; i < 40; ++i) lines.emplace_back(reinterpret_cast<const char*>(own) + 80 * i, 80);
  }
  for (size_t i = 0; i < 40 && i < lines.size(); ++i) {
    // As "%-80s" writes it: up to a zero byte, at most 80 characters, padded with blanks.
    const std::string& line = lines[i];
    size_t n = std::min<size_t>(line.size(), 80);
    if (const void* zero = std::memchr(line.data(), 0, n))
      n = static_cast<size_t>(static_cast<const char*>(zero) - line.data());
    std::memcpy(text.data() + 80 * i, line.data(), n);
  }
  // Big-endian output gets EBCDIC text, little-endian output keeps ASCII. All 3200 bytes are
  // converted, so the padding blanks are included.
  if (outBig_) asciiToEbcdic(text.data(), text.data(), 3200);
  return text;
}

std::vector<uint8_t> SaveAs::OutputBinaryHeader(SaveKind kind) {
  std::vector<uint8_t> bin(400, 0);
  // A supplied header replaces the file's own if it is long enough. It goes through the same swap,
  // so it has to be in the source's byte order.
  if (params_.binaryHeader.size() >= 400)
    std::memcpy(bin.data(), params_.binaryHeader.data(), 400);
  else
    std::memcpy(bin.data(), file_.binaryHeader(), 400);
  // Done first, since the reads and stores that follow use the output order.
  if (sourceBig_ != outBig_) swapBinaryHeaderOrder(bin.data());
  uint8_t* b = bin.data();
  const uint32_t m = static_cast<uint32_t>(outputSamples());
  // Format code 1 is IBM float, 5 is IEEE float; it has to match what BuildOutputTrace writes for
  // the same kind.
  storeUInt16(b + 24, kind == SaveKind::IbmSegy ? 1 : 5, outBig_);
  // Longer traces than the 16-bit field holds are said by the extended field alone.
  storeUInt16(b + 20, m <= 65535 ? static_cast<uint16_t>(m) : 0, outBig_);
  storeUInt16(b + 304, 0, outBig_);  // extended text headers are not copied: none follow
  // The layout fields of a later revision describe the source, not this output: the samples per
  // trace follow the output, and no header extensions, trace count, first-trace offset or trailer
  // is written.
  if (loadUInt32(b + 68, outBig_) != 0) storeUInt32(b + 68, m, outBig_);
  std::fill(b + 306, b + 332, uint8_t{0});
  // Byte 3501 is the major revision, 3502 the minor one (one byte each, in either byte order).
  auto revision2 = [&] { return b[300] == 2; };
  // Earlier revisions have no byte-order constant and no extended sample count, so little-endian
  // files and traces longer than 65535 samples are marked as revision 2.
  if ((!outBig_ || m > 65535) && !revision2()) {
    b[300] = 2;
    b[301] = 0;
  }
  // Asked again because the block above may just have raised the revision. A source that was
  // revision 2 already gets these fields too.
  if (revision2()) {
    storeUInt32(b + 96, kSegyByteOrderConstant, outBig_);
    storeUInt32(b + 68, m, outBig_);   // extended samples per trace
    storeUInt16(b + 302, 1, outBig_);  // every trace has the same length
  }
  return bin;
}

// ----- the trace walk -------------------------------------------------------------------------

template <typename Write>
OutputResult::Status SaveAs::forEachTrace(const Progress& progress, Write writeTrace) {
  using Status = OutputResult::Status;
  // Picks the traces by the first mode that applies: a list, an expression, all traces, a trace
  // number range, or a header value range. progress is called before each step, and a false result
  // ends the walk as Aborted; a false from writeTrace ends it as Failed.
  const SaveAsChoice& c = params_.choice;
  const int64_t n = file_.traceCount();
  // Reset here and counted by the wrapper below; finish uses it to tell an empty choice from a
  // real output.
  written_ = 0;
  auto write = [&](int64_t k) {
    ++written_;
    return writeTrace(k);
  };
  const bool r = params_.reverse;
  auto inFileOrder = [&](int64_t s) { return r ? n - 1 - s : s; };

  if (c.listed) {
    const auto count = static_cast<int64_t>(c.traces.size());
    for (int64_t s = 0; s < count; ++s) {
      if (!progress(percent(s, count))) return Status::Aborted;
      // A list holds trace numbers from 0 and is reversed by its own order, not by file position.
      // An index outside the file fails the save.
      const int64_t k = c.traces[static_cast<size_t>(r ? count - 1 - s : s)];
      if (k < 0 || k >= n) return Status::Failed;
      if (!write(k)) return Status::Failed;
    }
  } else if (c.expressionPage) {
    ExprEval expression;
    expression.setHeaderNames(&file_.hdrDescr());
    expression.setExp(c.expression);
    for (int64_t s = 0; s < n; ++s) {
      if (!progress(percent(s, n))) return Status::Aborted;
      const int64_t k = inFileOrder(s);
      // Any result other than 0 selects the trace.
      if (file_.evalFromFile(k, expression) != 0 && !write(k)) return Status::Failed;
    }
  } else if (c.allTraces) {
    for (int64_t s = 0; s < n; ++s) {
      if (!progress(percent(s, n))) return Status::Aborted;
      if (!write(inFileOrder(s))) return Status::Failed;
    }
  } else if (c.header == 0) {
    // The choice counts traces from 1, the file from 0.
    const int64_t lo = c.min - 1, hi = c.max - 1;
    const int64_t steps = hi >= lo ? hi - lo + 1 : 0;
    for (int64_t s = 0; s < steps; ++s) {
      if (!progress(percent(s, steps))) return Status::Aborted;
      // Steps are counted from lo in both directions, so reversing changes the order but not the
      // selection: 1 to 10 with step 4 gives 1, 5, 9, or 9, 5, 1 reversed.
      const int64_t k = r ? hi - s : lo + s;
      if (k < 0 || k >= n) continue;  // checked parameters stay inside the file
      if ((c.step == 0 || (k - lo) % c.step == 0) && !write(k)) return Status::Failed;
    }
  } else {
    for (int64_t s = 0; s < n; ++s) {
      if (!progress(percent(s, n))) return Status::Aborted;
      const int64_t k = inFileOrder(s);
      // Cut like the typed limits, so a value of 10.7 matches a limit of 10.
      const int64_t v = cutToInteger(file_.headerValueFromFile(k, c.header));
      // The range test comes first, so v - c.min is not negative when the remainder is taken. With
      // min 100 and step 10, the values 100, 110, 120 match.
      if (c.min <= v && v <= c.max && (c.step == 0 || (v - c.min) % c.step == 0) && !write(k))
        return Status::Failed;
    }
  }
  return Status::Finished;
}

// Turns the status of the walk into the final result and decides whether the output stays. The
// empty choice has to be tested before close, which would put the file under its chosen name.
OutputResult SaveAs::finish(OutputFile& out, OutputResult::Status status) {
  using Status = OutputResult::Status;
  // A choice that matches no trace writes no file at all (not one of headers alone).
  if (status == Status::Finished && written_ == 0) {
    out.discard();
    return OutputResult::make(Status::Refused, kNoTraceChosen);
  }
  // Only a complete file gets the chosen name; an aborted or failed one is removed.
  if (status != Status::Finished) out.discard();
  // A flush, sync or rename can still fail here, so success is reported after close has returned
  // true.
  const bool closed = status == Status::Finished && out.close();
  if (status == Status::Finished && !closed) status = Status::Failed;
  switch (status) {
    case Status::Finished: return OutputResult::make(status, kSaved);
    case Status::Aborted: return OutputResult::make(status, kAborted);
    default: return OutputResult::make(Status::Failed, kCannotSave);
  }
}

// ----- writers --------------------------------------------------------------------------------

OutputResult SaveAs::Save(const Progress& progress) {
  if (params_.kind == SaveKind::Text) return WriteText(progress);
  return WriteSegy(params_.kind, progress);
}

OutputResult SaveAs::WriteSegy(SaveKind kind, const Progress& progress) {
  OutputResult refusal;
  if (kind == SaveKind::Text) return WriteText(progress);
  if (!checkSource(refusal)) return refusal;
  OutputFile out;
  // Passing the source path makes the open fail if both name the same file, before a record is
  // read.
  const auto opened = out.createReplacing(params_.path, file_.fullPath());
  if (opened != OutputFile::OpenResult::Created)
    return OutputResult::make(OutputResult::Status::Refused, OutputFile::openMessage(opened, params_.path));
  record_.assign(static_cast<size_t>(file_.recordSize()), 0);

  if (kind != SaveKind::Su) {
    // The temporary vector lives until the end of the full statement, so its pointer is valid
    // during the write. The results aren't tested one by one because a failure sticks and failed()
    // reports it below.
    out.write(OutputTextHeader().data(), 3200);
    out.write(OutputBinaryHeader(kind).data(), 400);
    if (out.failed()) return finish(out, OutputResult::Status::Failed);
  }
  const size_t recordSize = static_cast<size_t>(outputRecordSize());
  // The record is built directly in the output buffer, saving a copy. commit follows once the slot
  // is completely filled.
  const auto status = forEachTrace(progress, [&](int64_t k) {
    if (!file_.readTrace(k, record_.data())) return false;
    uint8_t* slot = out.reserve(recordSize);
    if (slot == nullptr) return false;
    BuildOutputTrace(record_.data(), slot, kind);
    out.commit(recordSize);
    return !out.failed();
  });
  return finish(out, status);
}

OutputResult SaveAs::WriteText(const Progress& progress) {
  OutputResult refusal;
  if (!checkSource(refusal)) return refusal;
  OutputFile out;
  const auto opened = out.createReplacing(params_.path, file_.fullPath());
  if (opened != OutputFile::OpenResult::Created)
    return OutputResult::make(OutputResult::Status::Refused, OutputFile::openMessage(opened, params_.path));
  record_.assign(static_cast<size_t>(file_.recordSize()), 0);
  const int64_t m = outputSamples();
  // decodeWindow fills m floats, so the buffer must hold at least that many; one that is already
  // larger is kept.
  if (work_.size() < static_cast<size_t>(m)) work_.resize(static_cast<size_t>(m));

  // Must stay alive until the walk is over, because the snprintf calls inside it would otherwise
  // use the user's decimal separator.
  CNumericLocale cLocale;
  SeisHdrDescr& descr = file_.hdrDescr();
  std::string names;
  if (params_.includeHeaders) {
    // The line of header names is the same for all traces, so it is built once and repeated before
    // the values of each.
    names = "H:";
    for (const int h : params_.textHeaders) names += formatText("%11s ", descr.fieldName(h).c_str());
    names += '\n';
  }
  std::string text;
  char line[96];
  // The text of one trace is collected and written in one call; clear keeps the string's memory
  // for the next trace.
  const auto status = forEachTrace(progress, [&](int64_t k) {
    if (!file_.readTrace(k, record_.data())) return false;
    text.clear();
    std::snprintf(line, sizeof line, "-> Trace # %lld\n", static_cast<long long>(k + 1));
    text += line;
    if (params_.includeHeaders) {
      text += names;
      text += "H:";
      for (const int h : params_.textHeaders) {
        std::snprintf(line, sizeof line, "%11.10g ", file_.headerValueOf(k, h, record_.data()));
        text += line;
      }
      text += '\n';
    }
    const Placement at = PlacementOf(delayOf(record_.data()));
    decodeWindow(record_.data(), at, work_.data());
    for (int64_t j = 0; j < m; ++j) {
      // The time column is in milliseconds: with start 200 and dt_ 0.002, sample 3 is at 206. Both
      // %g numbers fit easily into line, so len is the true length of the text appended next.
      const int len = std::snprintf(line, sizeof line, "%10g %12g\n", at.start + j * dt_ * 1000,
                                    static_cast<double>(work_[static_cast<size_t>(j)]));
      text.append(line, static_cast<size_t>(len));
    }
    return out.write(text);
  });
  return finish(out, status);
}

}  // namespace lumbra
