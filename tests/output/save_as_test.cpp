// Save As: parameters, trace choice, time window, delay padding, sample conversion, text output,
// refusals and failures, and the files read back by segyio.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/processing.h"
#include "data/segy_file.h"
#include "headers/segy_hdr_descr.h"
#include "output/save_as.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "util/file_io.h"
#include "codec/byte_order.h"

#ifdef LUMBRA_HAVE_SEGYIO
#include <segyio/segy.h>
#endif

namespace lumbra {
namespace {

using test::FixtureField;
using test::FixtureLayout;
using test::SeismicFixture;

// ----- reading outputs back -------------------------------------------------------------------

// A SEG-Y or SU output as its bytes say, read independently of the program.
struct Output {
  // One flag covers header words and samples alike, so an output that mixed the two orders would
  // fail its checks.
  bool bigEndian = true;
  bool su = false;
  // The caller supplies this count; it isn't read from the headers. header() and traces() step by
  // it, so a wrong value misplaces each trace after the first.
  int samples = 0;  // per trace
  std::vector<uint8_t> bytes;

  int64_t traceStart() const { return su ? 0 : 3600; }
  // Both sample formats read here take four bytes, so one formula serves them: 51 samples give 240
  // + 204 = 444 bytes.
  int64_t recordSize() const { return 240 + 4 * int64_t{samples}; }
  // The division drops an incomplete last record, so tests that care about stray bytes compare the
  // file size as well.
  int64_t traces() const { return (int64_t(bytes.size()) - traceStart()) / recordSize(); }
  const uint8_t* header(int64_t k) const { return bytes.data() + traceStart() + k * recordSize(); }
  // Positions count from 1 within the 400-byte binary header, so 21 reads the bytes at offsets
  // 3220 and 3221. Only SEG-Y outputs have this header. The cast keeps the sign of the 16-bit
  // field.
  int binary16(int pos) const {
    return static_cast<int16_t>(test::fixtureLoad16(bytes.data() + 3200 + pos - 1, bigEndian));
  }
  // Positions count from 1 within the trace header, while k counts from 0. The signed cast lets a
  // delay of -30 ms read as -30 and not as 65506.
  int trace16(int64_t k, int pos) const {
    return static_cast<int16_t>(test::fixtureLoad16(header(k) + pos - 1, bigEndian));
  }
  int32_t trace32(int64_t k, int pos) const {
    return static_cast<int32_t>(test::fixtureLoad32(header(k) + pos - 1, bigEndian));
  }
  // Sample i of trace k: IBM (format 1) or IEEE, both in the output's byte order.
  double sample(int64_t k, int i, int format) const {
    const uint8_t* p = header(k) + 240 + 4 * i;
    if (format == 1) return test::fixtureIbmValue(test::fixtureLoad32(p, bigEndian));
    const uint32_t w = test::fixtureLoad32(p, bigEndian);
    float f;
    // The word is already in host order here, and copying its bits gives the IEEE value without
    // converting the integer.
    std::memcpy(&f, &w, 4);
    return f;
  }
};

// The expected layout comes from the test and is not detected, so an output in another byte order
// or with another trace length shows up as wrong values.
Output readOutput(const std::string& path, bool bigEndian, bool su, int samples) {
  Output o;
  o.bigEndian = bigEndian;
  o.su = su;
  o.samples = samples;
  o.bytes = test::readFileBytes(path);
  return o;
}

#ifdef LUMBRA_HAVE_SEGYIO
// segyio's reading of an output: samples as floats and the trace header fields 1, 109, 115, 117.
struct Peer {
  // Stays false until the last trace has been read. On an early return, data and fields may hold
  // only the first traces, so check this before using them.
  bool ok = false;
  int format = 0, samples = 0, traces = 0;
  std::vector<std::vector<float>> data;
  std::vector<std::map<int, int32_t>> fields;
};

// Reads a whole file through segyio. An SU file has no binary header to ask, so its sample count
// must come in through suSamples; for SEG-Y that argument is overwritten from the file.
Peer readWithSegyio(const std::string& path, bool su, bool lsb, int suSamples = 0) {
  Peer r;
  segy_file* fp = segy_open(path.c_str(), "rb");
  if (!fp) return r;
  // These defaults are final for SU, whose samples are IEEE floats and whose traces begin at byte
  // 0.
  int format = SEGY_IEEE_FLOAT_4_BYTE;
  int samples = suSamples;
  long trace0 = 0;
  // The byte order has to be known before the binary header is read, because the format, sample
  // count and first trace offset are all taken from that header.
  if (lsb) segy_set_format(fp, SEGY_LSB);
  if (!su) {
    char bin[SEGY_BINARY_HEADER_SIZE];
    segy_binheader(fp, bin);
    format = segy_format(bin);
    // The mask keeps the count an unsigned 16-bit value, so one above 32767 cannot turn negative.
    samples = segy_samples(bin) & 0xFFFF;
    trace0 = segy_trace0(bin);
  }
  const int bsize = segy_trsize(format, samples);
  // The full format, sample type together with byte order, can be set only now that the header has
  // been read. segy_traces then derives the trace count from the file size and reports an error if
  // the data is not a whole number of traces.
  if (segy_set_format(fp, format | (lsb ? SEGY_LSB : SEGY_MSB)) != SEGY_OK ||
      segy_traces(fp, &r.traces, trace0, bsize) != SEGY_OK) {
    segy_close(fp);
    return r;
  }
  std::vector<char> buffer(bsize);
  for (int k = 0; k < r.traces; ++k) {
    // segy_to_native converts the buffer in place, so afterwards it holds floats of the host,
    // whether the file stored IBM or IEEE words.
    if (segy_readtrace(fp, k, buffer.data(), trace0, bsize) != SEGY_OK ||
        segy_to_native(format, samples, buffer.data()) != SEGY_OK) {
      segy_close(fp);
      return r;
    }
    std::vector<float> values(samples);
    // Copying four bytes per sample is right only for the 4-byte formats, the kind Save As is
    // asked for in these tests.
    std::memcpy(values.data(), buffer.data(), 4 * size_t(samples));
    r.data.push_back(values);
    char header[SEGY_TRACE_HEADER_SIZE];
    segy_traceheader(fp, k, header, trace0, bsize);
    std::map<int, int32_t> fields;
    for (const int f : {1, 109, 115, 117}) segy_get_field(header, f, &fields[f]);
    r.fields.push_back(fields);
  }
  segy_close(fp);
  r.ok = true;
  r.format = format;
  r.samples = samples;
  return r;
}
#endif

// ----- fixture --------------------------------------------------------------------------------

class SaveAsTest : public ::testing::Test {
 protected:
  // Writes the fixture and opens it.
  void open(const SeismicFixture& f, const std::string& name = "in.sgy") {
    // The fixture is kept beside the open file. A later call replaces both, which lets a test loop
    // over several sources under the same name.
    fixture_ = f;
    source_ = dir_.file(name);
    f.write(source_);
    file_ = std::make_unique<SegyFile>();
    ASSERT_GE(file_->open(source_), 0);
  }

  // The parameters are taken by value, so the default path set here never reaches the caller. A
  // test that reads the output back has to set its own path.
  OutputResult save(SaveAsParams params, const Progress& progress = {}) {
    if (params.path.empty()) params.path = dir_.file("out");
    SaveAs saver(*file_, params);
    return saver.Save(progress);
  }

  static SaveAsChoice wholeFile() { return SaveAsChoice{}; }

  // Members are destroyed in reverse order, so file_ goes before the folder that holds its source.
  test::TempDir dir_;
  SeismicFixture fixture_;
  std::string source_;
  std::unique_ptr<SegyFile> file_;
};

// A 2 ms file of 1001 samples whose sample i of trace k is k * 1000 + i.
SeismicFixture longTraces(int format, int64_t traces = 4) {
  // The last sample lies at 1000 * 2 ms = 2000 ms. The values are small whole numbers, exact in
  // both IBM and IEEE single precision, so tests can compare with plain equality.
  SeismicFixture f;
  f.format = format;
  f.traces = traces;
  f.samples = 1001;
  f.intervalUs = 2000;
  f.value = [](int64_t k, int i) { return double(k * 1000 + i); };
  return f;
}

// ----- parameters -----------------------------------------------------------------------------

TEST_F(SaveAsTest, ReadSaveParamsChecksBoxesInOrder) {
  open(longTraces(1, 10));  // time limit (1001 - 1) * 2 ms = 2000 ms
  using F = SaveAsField;
  struct Case {
    SaveAsEdits edits;
    const char* message;
    F focus;
  };
  // Builds the boxes of a numeric trace range and leaves the time boxes alone, so the range is
  // what the check stumbles over. Header 0 stands for the trace number.
  auto number = [](const char* mn, const char* mx, const char* st, int header = 0) {
    SaveAsEdits e;
    e.allTraces = false;
    e.header = header;
    e.trMin = mn;
    e.trMax = mx;
    e.trStep = st;
    return e;
  };
  // The expression is a valid one, so when the expression page is chosen the only fault left is in
  // the time boxes.
  auto window = [](const char* t0, const char* t1, bool expression = false) {
    SaveAsEdits e;
    e.wholeTraces = false;
    e.tmMin = t0;
    e.tmMax = t1;
    e.expressionPage = expression;
    e.expression = "above(N, 1)";
    return e;
  };
  // Blanks and line breaks alone count as an empty expression and give the same error as a
  // malformed one.
  SaveAsEdits emptyExpression;
  emptyExpression.expressionPage = true;
  emptyExpression.expression = "  \n ";
  SaveAsEdits badExpression = emptyExpression;
  badExpression.expression = "H(1,4) >";
  // The limits in the messages follow from the file: 10 traces give "< 11" and 1001 samples at 2
  // ms give 2000. A negative step and a minimum above the maximum both put the focus on the
  // minimum box.
  const Case cases[] = {
      {emptyExpression, "Parameter error : Expression error!", F::Expression},
      {badExpression, "Parameter error : Expression error!", F::Expression},
      {window("100", "100"), "Parameter error : Tmax should be greater then Tmin", F::TmMax},
      {window("-10", "100"), "Parameter error : Tmin should be >= 0 and <= 2000", F::TmMin},
      {window("100", "2001"), "Parameter error : Tmax should be >=  0 and < 2000", F::TmMax},
      {window("abc", "100"), "Parameter error : bad integer: abc", F::TmMin},
      {window("10", "x", true), "Parameter error : bad integer: x", F::TmMax},  // on both pages
      {number("1", "5", "-1"), "Parameter error : 'Hdr step' should be >= 0", F::TrMin},
      {number("6", "5", "1"), "Parameter error : 'Hdr max' should be >= 'Hdr min.'", F::TrMin},
      {number("0", "5", "1"), "Parameter error : 'Hdr min' should be > 0 and < 11", F::TrMin},
      {number("1", "11", "1"), "Parameter error : 'Hdr max' should be > 0 and < 11", F::TrMax},
      {number("1", "z", "1"), "Parameter error : bad floating point number: z", F::TrMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto r = SaveAs::ReadSaveParams(c.edits, *file_);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.focus, c.focus);
  }

  // Fractions are cut off and not rounded: 2.9 becomes 2, 7.9 becomes 7 and a step of 2.5 becomes
  // 2.
  auto r = SaveAs::ReadSaveParams(number("2.9", "7.9", "2.5"), *file_);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.choice.min, 2);
  EXPECT_EQ(r.choice.max, 7);
  EXPECT_EQ(r.choice.step, 2);
  // The bounds of 1 to 10 hold for trace numbers only. A header field may hold any value, so -100
  // is accepted here, and so is a step of 0.
  r = SaveAs::ReadSaveParams(number("-100", "100", "0", 5), *file_);  // header ranges are free
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.choice.min, -100);
  r = SaveAs::ReadSaveParams(window("100", "200"), *file_);
  ASSERT_TRUE(r.ok);
  // The boxes take milliseconds, while the choice holds seconds.
  EXPECT_DOUBLE_EQ(r.choice.tmin, 0.1);
  EXPECT_DOUBLE_EQ(r.choice.tmax, 0.2);
  SaveAsEdits spaced;
  spaced.expressionPage = true;
  spaced.expression = "  above(N, 2)\n";
  r = SaveAs::ReadSaveParams(spaced, *file_);
  ASSERT_TRUE(r.ok);
  // Surrounding blanks and the line break are trimmed before the expression is stored.
  EXPECT_EQ(r.choice.expression, "above(N, 2)");
  EXPECT_EQ(SaveAs::MaxTimeMs(*file_), 2000);
}

// ----- conversion -----------------------------------------------------------------------------

TEST_F(SaveAsTest, WholeIbmFileSavedAsIbmIsTheSameFile) {
  // Each source format is paired with the output kind of the same format, so neither the samples
  // nor the headers have a reason to change.
  for (const int format : {1, 5}) {
    SCOPED_TRACE(format);
    SeismicFixture f = longTraces(format, 5);
    f.text = "C 1 CLIENT LUMBRA TEST";
    open(f);
    SaveAsParams p;
    p.kind = format == 1 ? SaveKind::IbmSegy : SaveKind::IeeeSegy;
    p.path = dir_.file("copy.sgy");
    const auto r = save(p);
    EXPECT_EQ(r.status, OutputResult::Status::Finished);
    EXPECT_EQ(r.message, "Saving has successfully finished");
    // Comparing whole files also covers header bytes that no other test looks at by position.
    EXPECT_EQ(test::readFileBytes(p.path), f.bytes());
  }
}

TEST_F(SaveAsTest, TimeWindowRewritesDelayAndSampleCounts) {
  open(longTraces(1));
  SaveAsParams p;
  p.kind = SaveKind::IeeeSegy;
  p.choice.wholeTraces = false;
  p.choice.tmin = 0.1;
  p.choice.tmax = 0.2;
  // This saver is only asked for its window and writes nothing, so it may be built before the path
  // is set. At 2 ms, 0.1 s is sample 50 and 0.2 s is sample 100; both ends belong to the window,
  // which makes 51 samples.
  SaveAs saver(*file_, p);
  EXPECT_EQ(saver.firstSample(), 50);
  EXPECT_EQ(saver.lastSample(), 100);
  EXPECT_EQ(saver.outputSamples(), 51);
  p.path = dir_.file("window.sgy");
  ASSERT_TRUE(save(p).finished());

  const Output o = readOutput(p.path, true, false, 51);
  ASSERT_EQ(o.bytes.size(), 3600u + 4 * (240 + 4 * 51));
  // Position 21 holds the samples per trace and position 25 the format code. Both must describe
  // the output and not the source, which has 1001 samples in format 1.
  EXPECT_EQ(o.binary16(21), 51);
  EXPECT_EQ(o.binary16(25), 5);
  EXPECT_EQ(o.binary16(17), 2000);  // other binary fields are copied
  for (int64_t k = 0; k < 4; ++k) {
    // The window starts 100 ms into the trace, so this becomes the delay; otherwise a reader would
    // place the first sample at time 0.
    EXPECT_EQ(o.trace16(k, 109), 100);
    EXPECT_EQ(o.trace16(k, 115), 51);
    EXPECT_EQ(o.trace32(k, 1), k + 1);
    for (int i = 0; i < 51; ++i) ASSERT_EQ(o.sample(k, i, 5), k * 1000 + 50 + i) << k << " " << i;
  }
}

TEST_F(SaveAsTest, DelaysKeepTheTimeOfEverySample) {
  SeismicFixture f = longTraces(1, 4);
  f.samples = 100;
  // Trace 1 starts 50 ms late (25 samples at 2 ms), trace 2 30 ms early, trace 3 3 ms late (half a
  // sample off the grid of time 0).
  const int delays[] = {0, 50, -30, 3};
  // The lambda refers to the local array, which is good for as long as this test body runs.
  f.traceFields = [&](int64_t k, std::vector<FixtureField>& h) { h.push_back({109, 2, double(delays[k])}); };
  open(f);
  for (const SaveKind kind : {SaveKind::IbmSegy, SaveKind::IeeeSegy}) {
    SCOPED_TRACE(int(kind));
    SaveAsParams p;
    p.kind = kind;
    p.path = dir_.file("padded.sgy");
    ASSERT_TRUE(save(p).finished());
    // Whole traces grow by the largest padding (25 samples), so trace 1 keeps its last 25 samples
    // and every trace ends with zeros where it has no samples; the counts follow. Only the trace
    // that starts a whole number of samples late is padded; the others keep their own start.
    Output o = readOutput(p.path, true, false, 125);
    const int format = kind == SaveKind::IbmSegy ? 1 : 5;
    for (int i = 0; i < 125; ++i) {
      EXPECT_EQ(o.sample(0, i, format), i < 100 ? i : 0.0);
      // Trace 1 has its sample 0 at 50 ms, which is output sample 25, and its sample 99 lands on
      // output sample 124, the last one.
      EXPECT_EQ(o.sample(1, i, format), i < 25 ? 0.0 : 1000 + i - 25) << i;
      EXPECT_EQ(o.sample(2, i, format), i < 100 ? 2000 + i : 0.0);
      EXPECT_EQ(o.sample(3, i, format), i < 100 ? 3000 + i : 0.0);
    }
    EXPECT_EQ(o.trace16(1, 109), 0);  // padded: starts at time 0
    EXPECT_EQ(o.trace16(2, 109), -30);
    EXPECT_EQ(o.trace16(3, 109), 3);
    EXPECT_EQ(o.trace16(0, 115), 125);
    EXPECT_EQ(o.binary16(21), 125);

    // A window from 40 to 60 ms: 11 samples from 40 ms on the grid of time 0; the trace off the
    // grid starts at its first sample at or after 40 ms.
    p.choice.wholeTraces = false;
    // Only the window changes; the path stays, so this save replaces the padded file written
    // above.
    p.choice.tmin = 0.04;
    p.choice.tmax = 0.06;
    ASSERT_TRUE(save(p).finished());
    o = readOutput(p.path, true, false, 11);
    for (int j = 0; j < 11; ++j) {
      // Trace 1 starts at 50 ms and the window at 40 ms, so (50 - 40) / 2 = 5 zeros come first.
      EXPECT_EQ(o.sample(1, j, format), j < 5 ? 0.0 : 1000 + j - 5) << j;
      // Trace 2 starts at -30 ms, so (40 + 30) / 2 = 35 of its samples lie before the window.
      EXPECT_EQ(o.sample(2, j, format), 2000 + 35 + j) << j;  // 40 ms is its sample 35
      EXPECT_EQ(o.sample(3, j, format), 3000 + 19 + j) << j;  // its sample 19 lies at 41 ms
    }
    for (const int k : {0, 1, 2}) EXPECT_EQ(o.trace16(k, 109), 40);
    // The delay is the time of the sample really written first: 3 + 19 * 2 = 41 ms. Writing 40
    // would shift this trace by 1 ms.
    EXPECT_EQ(o.trace16(3, 109), 41);
    EXPECT_EQ(o.trace16(1, 115), 11);
  }
}

TEST_F(SaveAsTest, OutputByteOrderAndWhatTheHeadersSayOfIt) {
  struct Case {
    // The output is big-endian if the source is or if the option asks for it. A big-endian source
    // never turns little-endian, and the rule is the same for SU.
    bool sourceBig;
    SaveKind kind;
    bool bigOption;
    bool outBig;
  } cases[] = {
      {true, SaveKind::IbmSegy, false, true},    {false, SaveKind::IbmSegy, false, false},
      {false, SaveKind::IeeeSegy, false, false}, {false, SaveKind::IbmSegy, true, true},
      {false, SaveKind::IeeeSegy, true, true},   {false, SaveKind::Su, true, true},
      {false, SaveKind::Su, false, false},       {true, SaveKind::Su, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sourceBig ? "big" : "little") + " kind " + std::to_string(int(c.kind)) +
                 (c.bigOption ? " --big-endian" : ""));
    SeismicFixture f;
    f.format = 5;
    // Text encoding and byte order go together in the source, so a little-endian source saved with
    // the option also needs its ASCII text turned into EBCDIC.
    f.bigEndian = c.sourceBig;
    f.ebcdic = c.sourceBig;
    f.traces = 3;
    f.samples = 16;
    f.intervalUs = 4000;
    // Quarters are exact in both sample formats; the largest value is 2 * 16 + 15 + 0.25 = 47.25.
    f.value = [](int64_t k, int i) { return k * 16 + i + 0.25; };
    f.text = "C 1 ORDER";
    // One field is four bytes wide and the other two. Reordering has to follow the width of each
    // field, or these values come out scrambled.
    f.binaryFields = {{1, 4, 4242}, {13, 2, 24}};
    f.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
      h.push_back({181, 4, 500000.0 + k});  // ensemble X
      h.push_back({219, 2, 77});            // source energy direction, vertical
      h.push_back({117, 2, 0});             // no interval in the trace headers
    };
    open(f);
    SaveAsParams p;
    p.kind = c.kind;
    p.bigEndian = c.bigOption;
    p.path = dir_.file("order");
    SaveAs saver(*file_, p);
    EXPECT_EQ(saver.outputBigEndian(), c.outBig);
    ASSERT_TRUE(saver.Save().finished());
    const bool su = c.kind == SaveKind::Su;
    const Output o = readOutput(p.path, c.outBig, su, 16);
    ASSERT_EQ(o.traces(), 3);
    for (int64_t k = 0; k < 3; ++k) {
      EXPECT_EQ(o.trace32(k, 1), k + 1);
      EXPECT_EQ(o.trace32(k, 181), 500000 + k);
      EXPECT_EQ(o.trace16(k, 219), 77);
      EXPECT_EQ(o.trace16(k, 115), 16);
      // Only SU says the interval in every trace, from the binary header.
      EXPECT_EQ(o.trace16(k, 117), su ? 4000 : 0);
      for (int i = 0; i < 16; ++i)
        ASSERT_EQ(o.sample(k, i, c.kind == SaveKind::IbmSegy ? 1 : 5), k * 16 + i + 0.25) << k << " " << i;
    }
    // The remaining checks concern the text and binary headers, which SU lacks.
    if (su) continue;
    // Offsets from this pointer count from 0, while binary16 counts from 1: bin + 96 is position
    // 97 of the binary header.
    const uint8_t* bin = o.bytes.data() + 3200;
    EXPECT_EQ(test::fixtureLoad32(bin, c.outBig), 4242u);
    EXPECT_EQ(o.binary16(13), 24);
    EXPECT_EQ(o.binary16(17), 4000);
    EXPECT_EQ(o.binary16(25), c.kind == SaveKind::IbmSegy ? 1 : 5);
    // Little-endian outputs are revision 2.0 with the byte-order constant in their own order;
    // big-endian ones of an older revision stay as they were.
    if (!c.outBig) {
      // Major and minor revision are one byte each, so they read the same in either byte order.
      EXPECT_EQ(bin[300], 2);
      EXPECT_EQ(bin[301], 0);
      EXPECT_EQ(test::fixtureLoad32(bin + 96, false), 0x01020304u);
      EXPECT_EQ(test::fixtureLoad32(bin + 68, false), 16u);  // extended samples per trace
    } else {
      EXPECT_EQ(bin[300], 0);
      EXPECT_EQ(test::fixtureLoad32(bin + 96, true), 0u);
    }
    // The text header: EBCDIC in big-endian outputs, ASCII in little-endian ones.
    EXPECT_EQ(o.bytes[0], c.outBig ? 0xC3 : 'C');
    // And the program reads the output back alike.
    SegyFile back;
    // Opening the file again tests layout detection on the output; nothing tells SegyFile the byte
    // order or the text encoding.
    ASSERT_GE(back.open(p.path), 0);
    EXPECT_EQ(back.traceCount(), 3);
    EXPECT_EQ(back.isEbcdic(), c.outBig);
    // Trace index 2 starts at 2 * 16 = 32.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(back.traceSamples(2)[i], 32 + i + 0.25);
  }
}

TEST_F(SaveAsTest, EveryInputFormatBecomesIbmOrIeee) {
  struct Case {
    int format;
    bool bigEndian;
  } cases[] = {{1, true}, {2, true}, {3, false}, {4, true}, {5, false}, {8, true}, {5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + (c.bigEndian ? " big" : " little"));
    SeismicFixture f;
    f.format = c.format;
    f.bigEndian = c.bigEndian;
    f.ebcdic = c.bigEndian;
    f.traces = 3;
    f.samples = 40;
    // The largest magnitude is 2 * 40 + 39 = 119, which still fits the one-byte integers of format
    // 8. The alternating signs test sign extension in the integer formats.
    f.value = [](int64_t k, int i) { return (i % 2 ? -1.0 : 1.0) * (k * 40 + i); };
    open(f);
    for (const SaveKind kind : {SaveKind::IbmSegy, SaveKind::IeeeSegy, SaveKind::Su}) {
      SaveAsParams p;
      p.kind = kind;
      p.path = dir_.file("conv");
      ASSERT_TRUE(save(p).finished());
      const bool su = kind == SaveKind::Su;
      // The big-endian option is not set in this test, so the output is expected in the order of
      // the source.
      const Output o = readOutput(p.path, c.bigEndian, su, 40);
      ASSERT_EQ(o.traces(), 3);
      // The exact size is checked because traces() would round away a few extra bytes at the end.
      ASSERT_EQ(int64_t(o.bytes.size()), (su ? 0 : 3600) + 3 * o.recordSize());
      if (!su) {
        EXPECT_EQ(o.binary16(25), kind == SaveKind::IbmSegy ? 1 : 5);
      }
      for (int64_t k = 0; k < 3; ++k)
        for (int i = 0; i < 40; ++i)
          ASSERT_EQ(o.sample(k, i, kind == SaveKind::IbmSegy ? 1 : 5), f.stored(k, i))
              << int(kind) << " " << k << " " << i;
    }
  }
}

TEST_F(SaveAsTest, SuHasNoTextOrBinaryHeader) {
  SeismicFixture f = longTraces(1, 3);
  f.samples = 20;
  open(f);
  SaveAsParams p;
  p.kind = SaveKind::Su;
  p.path = dir_.file("out.su");
  ASSERT_TRUE(save(p).finished());
  const auto bytes = test::readFileBytes(p.path);
  // Three records of a 240-byte header and 20 * 4 = 80 bytes of samples, with nothing before them.
  ASSERT_EQ(bytes.size(), 3u * (240 + 80));
  // Each record starts with the trace header copied from the source.
  const auto header0 = f.traceHeader(0);
  EXPECT_TRUE(std::equal(header0.begin(), header0.end(), bytes.begin()));
  // And the program reads it back as an SU file with the same samples.
  SegyFile back;
  ASSERT_GE(back.open(p.path), 0);
  EXPECT_TRUE(back.isSu());
  EXPECT_EQ(back.traceCount(), 3);
  for (int64_t k = 0; k < 3; ++k) {
    const float* s = back.traceSamples(k);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(s[i], f.stored(k, i));
  }
}

TEST_F(SaveAsTest, HeaderPanelsGiveTheTextAndBinaryHeaders) {
  SeismicFixture f = longTraces(1, 2);
  f.samples = 10;
  open(f);
  SaveAsParams p;
  p.kind = SaveKind::IeeeSegy;
  p.path = dir_.file("panels.sgy");
  p.textHeaderLines = {"C 1 EDITED IN THE PANEL", std::string(100, 'x'), "C 3"};
  // The panel's header is a full 400-byte copy, so the edit below leaves the open source as it
  // was.
  p.binaryHeader.assign(file_->binaryHeader(), file_->binaryHeader() + 400);
  // The value is stored in the byte order of the source, as the copied header around it is.
  test::fixtureStore32(p.binaryHeader.data() + 4, 4242, true);  // job id, bytes 3205-3208
  ASSERT_TRUE(save(p).finished());
  const auto bytes = test::readFileBytes(p.path);
  // The text header is 40 lines of 80 characters with no separators, so line n starts at byte 80 *
  // n.
  auto textLine = [&](int line) {
    std::string s;
    for (int i = 0; i < 80; ++i) {
      const uint8_t c = bytes[80 * line + i];
      // back from EBCDIC for the characters used here
      char a = '?';
      // There is no reverse table, so each printable ASCII character is tried until its EBCDIC
      // code matches. A byte that matches none stays '?'.
      for (int x = 0x20; x < 0x7F; ++x)
        if (test::fixtureAsciiToEbcdic(uint8_t(x)) == c) a = char(x);
      s += a;
    }
    return s;
  };
  EXPECT_EQ(textLine(0), std::string("C 1 EDITED IN THE PANEL") + std::string(57, ' '));
  EXPECT_EQ(textLine(1), std::string(80, 'x'));  // cut to 80 characters
  EXPECT_EQ(textLine(2), "C 3" + std::string(77, ' '));
  // Three lines were given; the last of the 40 shows that the rest are filled with blanks, not
  // with the source's text.
  EXPECT_EQ(textLine(39), std::string(80, ' '));
  EXPECT_EQ(test::fixtureLoad32(bytes.data() + 3204, true), 4242u);
  // The panel's copy still says format 1. The saver must write its own code over it, because the
  // samples are now IEEE.
  EXPECT_EQ(test::fixtureLoad16(bytes.data() + 3224, true), 5u);
}

TEST_F(SaveAsTest, LittleEndianTextHeaderStaysAscii) {
  SeismicFixture f = longTraces(5, 2);
  f.samples = 10;
  f.bigEndian = false;
  f.ebcdic = false;
  f.text = "C 1 LITTLE";
  open(f);
  SaveAsParams p;
  p.kind = SaveKind::IbmSegy;
  p.path = dir_.file("le.sgy");
  ASSERT_TRUE(save(p).finished());
  const auto bytes = test::readFileBytes(p.path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10), "C 1 LITTLE");
  EXPECT_EQ(test::fixtureLoad16(bytes.data() + 3224, false), 1u);  // format in the file's order
  const Output o = readOutput(p.path, false, false, 10);
  // IBM words are written least significant byte first here; readOutput is told so by its second
  // argument.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(o.sample(1, i, 1), 1000 + i);
}

TEST_F(SaveAsTest, ProcessingRunsTheDisplayChainOverTheWindow) {
  SeismicFixture f = longTraces(5, 3);
  f.samples = 64;
  f.value = [](int64_t k, int i) { return std::sin(0.3 * i + k) * 100; };
  open(f);
  file_->setInversionOn(true);
  file_->setAgcWindow(20);
  file_->setAgcOn(true);
  SaveAsParams p;
  p.kind = SaveKind::IeeeSegy;
  p.processing = true;
  p.choice.wholeTraces = false;
  p.choice.tmin = 0.02;
  p.choice.tmax = 0.1;  // samples 10 .. 50 at 2 ms
  p.path = dir_.file("proc.sgy");
  ASSERT_TRUE(save(p).finished());
  const Output o = readOutput(p.path, true, false, 41);
  for (int64_t k = 0; k < 3; ++k) {
    // The buffer keeps the full trace length of 64 with the 41 window samples at its front and
    // zeros after them. The chain's result can depend on this length, so the expected values must
    // be computed the same way.
    std::vector<float> x(64, 0.0f);
    for (int j = 0; j < 41; ++j) x[j] = float(f.stored(k, 10 + j));
    processSamples(x.data(), 64, file_->processingParams(), file_->sampleInterval(), 0);
    // Exact equality is meant: both sides run the same function on the same input, and IEEE output
    // stores the floats unchanged.
    for (int j = 0; j < 41; ++j) ASSERT_EQ(o.sample(k, j, 5), x[j]) << k << " " << j;
  }
  // Without "Apply Processing" the switches do not matter.
  p.processing = false;
  ASSERT_TRUE(save(p).finished());
  const Output raw = readOutput(p.path, true, false, 41);
  // The first sample written is source sample 10, since 20 ms / 2 ms = 10, and its sign shows that
  // the inversion was left out.
  EXPECT_EQ(raw.sample(1, 0, 5), float(f.stored(1, 10)));
}

// ----- trace choice ---------------------------------------------------------------------------

TEST_F(SaveAsTest, TraceChoiceAndReversal) {
  SeismicFixture f;
  f.traces = 25;
  f.samples = 4;
  open(f);  // CDP (bytes 21-24) = 100 + k
  const int cdp = file_->hdrDescr().findByName("CDP");
  // Index 0 means the trace number, so a real header field must have an index above it.
  ASSERT_GT(cdp, 0);
  struct Case {
    const char* name;
    SaveAsChoice choice;
    bool reverse;
    std::vector<int> numbers;  // trace numbers written, in order
  };
  auto numbers = [](int64_t mn, int64_t mx, int64_t st, int header = 0) {
    SaveAsChoice c;
    c.allTraces = false;
    c.header = header;
    c.min = mn;
    c.max = mx;
    c.step = st;
    return c;
  };
  SaveAsChoice expression;
  expression.expressionPage = true;
  // CDP is 100 + k, so "not below 120" selects k = 20 to 24, which are trace numbers 21 to 25.
  expression.expression = "not(below(H(21,4), 120))";
  SaveAsChoice allByHeader;
  allByHeader.header = cdp;  // "&All Traces" with a header: every trace
  std::vector<int> all(25), allBack(25);
  for (int i = 0; i < 25; ++i) all[i] = i + 1, allBack[i] = 25 - i;
  // A listed line (file indexes in its own order) wins over the other boxes.
  SaveAsChoice listed = numbers(1, 3, 0);
  listed.listed = true;
  // Indexes count from 0 and trace numbers from 1, so index 7 is written as trace number 8.
  listed.traces = {7, 2, 19, 3};
  // Steps count from the minimum, and reversal only turns the finished selection round. CDP
  // 103..108 step 2 picks 103, 105 and 107, trace numbers 4, 6 and 8, reversed 8, 6, 4; counting
  // down from 108 would give 9, 7, 5. Step 0 takes each trace in the range.
  const Case cases[] = {
      {"11..20 reversed", numbers(11, 20, 0), true, {20, 19, 18, 17, 16, 15, 14, 13, 12, 11}},
      {"11..20 step 3", numbers(11, 20, 3), false, {11, 14, 17, 20}},
      {"11..20 step 3 reversed", numbers(11, 20, 3), true, {20, 17, 14, 11}},
      {"12..20 step 4 reversed", numbers(12, 20, 4), true, {20, 16, 12}},
      {"CDP 103..108 step 2", numbers(103, 108, 2, cdp), false, {4, 6, 8}},
      {"CDP 103..108 step 2 reversed", numbers(103, 108, 2, cdp), true, {8, 6, 4}},
      {"CDP 120..200", numbers(120, 200, 0, cdp), false, {21, 22, 23, 24, 25}},
      {"expression reversed", expression, true, {25, 24, 23, 22, 21}},
      {"all", SaveAsChoice{}, false, all},
      {"all reversed", SaveAsChoice{}, true, allBack},
      {"all by header", allByHeader, true, allBack},
      {"listed", listed, false, {8, 3, 20, 4}},
      {"listed reversed", listed, true, {4, 20, 3, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SaveAsParams p;
    p.kind = SaveKind::IbmSegy;
    p.choice = c.choice;
    p.reverse = c.reverse;
    p.path = dir_.file("choice.sgy");
    ASSERT_TRUE(save(p).finished());
    const Output o = readOutput(p.path, true, false, 4);
    std::vector<int> written;
    // Position 1 holds the number the trace had in the source, so it identifies which trace was
    // written at this place.
    for (int64_t k = 0; k < o.traces(); ++k) written.push_back(o.trace32(k, 1));
    EXPECT_EQ(written, c.numbers);
  }
}

TEST_F(SaveAsTest, ProgressCountsStepsAndAbortKeepsAPartialFile) {
  SeismicFixture f;
  f.traces = 8;
  f.samples = 4;
  open(f);
  std::vector<int> seen;
  SaveAsParams p;
  p.kind = SaveKind::IbmSegy;
  p.path = dir_.file("part.sgy");
  ASSERT_TRUE(save(p, Progress{[&seen](int percent) {
                     seen.push_back(percent);
                     return true;
                   }})
                  .finished());
  // There is one call per trace, with 100 * k / 8 rounded down: k = 3 gives 37. The count starts
  // at 0, and 100 is not reported.
  EXPECT_EQ(seen, (std::vector<int>{0, 12, 25, 37, 50, 62, 75, 87}));

  // An abort leaves no file that looks complete: the file saved before keeps its bytes, and no
  // temporary file is left beside it.
  const auto complete = test::readFileBytes(p.path);
  // The callback agrees three times and refuses on the fourth call, so the save stops midway with
  // some traces already handled.
  int left = 3;
  auto r = save(p, Progress{[&left](int) { return left-- > 0; }});
  EXPECT_EQ(r.status, OutputResult::Status::Aborted);
  EXPECT_EQ(r.message, "Saving has been aborted!");
  EXPECT_EQ(test::readFileBytes(p.path), complete);
  // The second case has no earlier file under the name, so after the abort the name must not exist
  // at all.
  p.path = dir_.file("new.sgy");
  left = 3;
  r = save(p, Progress{[&left](int) { return left-- > 0; }});
  EXPECT_EQ(r.status, OutputResult::Status::Aborted);
  EXPECT_EQ(::access(p.path.c_str(), F_OK), -1);
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();  // no temporary left
}

// ----- text output ----------------------------------------------------------------------------

TEST_F(SaveAsTest, TextOutputListsTimesAndRawSamples) {
  SeismicFixture f;
  f.format = 3;
  f.traces = 9;
  f.samples = 6;
  // An interval of 2.5 ms makes some times fractional, which tests how the time column is printed.
  f.intervalUs = 2500;
  f.value = [](int64_t k, int i) { return double(k * 100 - i * 7); };
  // Index 6 is trace number 7, the first of the two traces chosen below.
  f.traceFields = [](int64_t k, std::vector<FixtureField>& h) { h.push_back({109, 2, k == 6 ? 5.0 : 0.0}); };
  open(f);
  const int cdp = file_->hdrDescr().findByName("CDP");
  SaveAsParams p;
  p.kind = SaveKind::Text;
  p.choice.allTraces = false;
  p.choice.min = 7;
  p.choice.max = 8;
  p.choice.step = 0;
  p.includeHeaders = true;
  // Header 0 gives the TRCIDX column; the second column is CDP, 100 + k, hence 106 and 107.
  p.textHeaders = {0, cdp};
  p.path = dir_.file("out.txt");
  file_->setInversionOn(true);  // no processing in text output
  p.processing = true;
  ASSERT_TRUE(save(p).finished());
  // Binary mode keeps line ends as they were written, so the comparison below is exact.
  std::ifstream in(p.path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // Trace 7 has a delay of 5 ms: two zero samples of padding (5 / 2.5); whole traces grow by
  // those two samples, so trace 7 keeps its last two and trace 8 ends with two zeros.
  const std::string expected =
      "-> Trace # 7\n"
      "H:     TRCIDX         CDP \n"
      "H:          7         106 \n"
      "         0            0\n"
      "       2.5            0\n"
      "         5          600\n"
      "       7.5          593\n"
      "        10          586\n"
      "      12.5          579\n"
      "        15          572\n"
      "      17.5          565\n"
      "-> Trace # 8\n"
      "H:     TRCIDX         CDP \n"
      "H:          8         107 \n"
      "         0          700\n"
      "       2.5          693\n"
      "         5          686\n"
      "       7.5          679\n"
      "        10          672\n"
      "      12.5          665\n"
      "        15            0\n"
      "      17.5            0\n";
  // Each trace has 6 + 2 = 8 rows, from 0 to 17.5 ms. Sample i of trace 7 is 600 - 7 * i, so its
  // values run from 600 down to 565.
  EXPECT_EQ(text.str(), expected);
}

// ----- refusals and failures ------------------------------------------------------------------

TEST_F(SaveAsTest, NeverWritesIntoTheFileOpenForReading) {
  SeismicFixture f;
  f.traces = 5;
  f.samples = 10;
  open(f);
  const auto before = test::readFileBytes(source_);
  const std::string link = dir_.file("hard.sgy");
  // A hard link is the same file under an unrelated name, so comparing path strings, even resolved
  // ones, would not recognise it.
  ASSERT_EQ(::link(source_.c_str(), link.c_str()), 0);
  const std::string sym = dir_.file("sym.sgy");
  ASSERT_EQ(::symlink(source_.c_str(), sym.c_str()), 0);
  // The path operator does not remove the "." part, so this string differs from source_ while
  // naming the same file.
  const std::string dotted = (dir_.path() / "." / "in.sgy").string();
  for (const auto& path : {source_, link, sym, dotted}) {
    for (const SaveKind kind : {SaveKind::IeeeSegy, SaveKind::Su, SaveKind::Text}) {
      SCOPED_TRACE(path);
      SaveAsParams p;
      p.kind = kind;
      p.path = path;
      const auto r = save(p);
      EXPECT_EQ(r.status, OutputResult::Status::Refused);
      EXPECT_EQ(r.message, "Cannot write into the file that is open for reading: " + path);
      // Checked after each attempt, because a refusal that came only after the file had been
      // truncated would already have destroyed the source.
      EXPECT_EQ(test::readFileBytes(source_), before);
    }
  }
}

TEST_F(SaveAsTest, CreationAndWriteFailuresAreReported) {
  SeismicFixture f;
  f.traces = 5;
  f.samples = 10;
  open(f);
  SaveAsParams p;
  // A missing folder is an error; Save As does not create it.
  p.path = dir_.file("no-such-folder/out.sgy");
  auto r = save(p);
  EXPECT_EQ(r.status, OutputResult::Status::Refused);
  EXPECT_EQ(r.message, "Cannot create file: " + p.path);
  p.path = dir_.path().string();  // a folder
  r = save(p);
  EXPECT_EQ(r.message, "Cannot create file: " + p.path);

  // SEG-Y and text output are both tried, since a failure has to be reported alike for binary and
  // text data.
  for (const SaveKind kind : {SaveKind::IbmSegy, SaveKind::Text}) {
    SCOPED_TRACE(int(kind));
    p.kind = kind;
    // A device is never written.
    p.path = "/dev/full";
    r = save(p);
    EXPECT_EQ(r.status, OutputResult::Status::Refused);
    // On Linux, writing to this device fails for lack of space. The status Refused, and not
    // Failed, shows that it was turned down before any data was written.
    EXPECT_EQ(r.message, "Cannot create file: /dev/full");
    // A full disk: the first write fails; nothing is left under the name or beside it.
    p.path = dir_.file("full.sgy");
    ioArmFault(IoKind::Write, 1, IoFault::NoSpace);
    r = save(p);
    // Disarmed before the checks, so that the fault cannot reach a later write.
    ioDisarmFault();
    // Failed means that the output was begun and writing broke off; Refused is for cases where it
    // never started.
    EXPECT_EQ(r.status, OutputResult::Status::Failed);
    EXPECT_EQ(r.message, "Cannot save data!");
    EXPECT_FALSE(std::filesystem::exists(p.path));
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      EXPECT_NE(e.path().filename().string().rfind(".lumbra-", 0), 0u) << e.path();
  }
}

TEST(SaveAsSourceTest, OnlySegyAndSuFilesAreSaved) {
  // This object has never opened a file, so there is no source to save. The save must be turned
  // down without creating the output.
  SegyFile closed;
  SaveAsParams p;
  test::TempDir dir;
  p.path = dir.file("x");
  SaveAs saver(closed, p);
  const auto r = saver.Save();
  EXPECT_EQ(r.status, OutputResult::Status::Refused);
  EXPECT_FALSE(std::filesystem::exists(p.path));
}

// ----- the peer -------------------------------------------------------------------------------

TEST_F(SaveAsTest, SegyioReadsEveryOutputKind) {
#ifndef LUMBRA_HAVE_SEGYIO
  GTEST_SKIP() << "segyio is not installed";
#else
  struct Case {
    int format;
    bool bigEndian;
  } sources[] = {{1, true}, {3, true}, {5, false}, {2, false}, {1, false}};
  for (const auto& src : sources) {
    SeismicFixture f;
    f.format = src.format;
    f.bigEndian = src.bigEndian;
    f.ebcdic = src.bigEndian;
    f.traces = 7;
    f.samples = 300;
    f.intervalUs = 2000;
    // Rounding gives whole numbers of at most 1000 + 6 in magnitude, which fit the 2-byte integers
    // of format 3 and are exact in the other formats.
    f.value = [](int64_t k, int i) { return std::round(std::cos(i * 0.05 + k) * 1000) + k; };
    f.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
      h.push_back({109, 2, k == 3 ? 20.0 : 0.0});
    };
    open(f);
    for (const SaveKind kind : {SaveKind::IbmSegy, SaveKind::IeeeSegy, SaveKind::Su}) {
      for (const bool window : {false, true}) {
        SCOPED_TRACE(std::to_string(src.format) + " kind " + std::to_string(int(kind)) +
                     (window ? " window" : ""));
        SaveAsParams p;
        p.kind = kind;
        p.path = dir_.file("peer");
        // The times below are set in both cases, so the whole-trace run also shows that they are
        // ignored when no window is asked for.
        p.choice.wholeTraces = !window;
        p.choice.tmin = 0.1;
        p.choice.tmax = 0.4;
        SaveAs saver(*file_, p);
        // With whole traces this is 300 + 10 = 310, as trace 3 needs 10 samples of padding. The
        // window from 0.1 to 0.4 s covers samples 50 to 200, which is 151.
        const int m = saver.outputSamples();
        const int first = saver.firstSample();
        ASSERT_TRUE(saver.Save().finished());
        const Peer peer = readWithSegyio(p.path, kind == SaveKind::Su, !src.bigEndian, m);
        ASSERT_TRUE(peer.ok);
        ASSERT_EQ(peer.traces, 7);
        // For SU this is the count passed in above; the sample count in the trace headers is
        // checked below at field 115.
        ASSERT_EQ(peer.samples, m);
        if (kind != SaveKind::Su) {
          EXPECT_EQ(peer.format, kind == SaveKind::IbmSegy ? 1 : 5);
        }
        for (int64_t k = 0; k < 7; ++k) {
          const int pad = k == 3 ? 10 : 0;  // 20 ms at 2 ms
          EXPECT_EQ(peer.fields[k].at(1), k + 1);
          // This holds for the late trace too: padding moves its start to time 0, and the window
          // starts at 100 ms for each trace.
          EXPECT_EQ(peer.fields[k].at(109), window ? 100 : 0);
          EXPECT_EQ(peer.fields[k].at(115), m);
          EXPECT_EQ(peer.fields[k].at(117), 2000);
          for (int j = 0; j < m; ++j) {
            // Output sample j lies at grid sample first + j, and the late trace is 10 samples
            // behind that grid. In the window its first value is 50 - 10 = sample 40, at 20 + 40 *
            // 2 = 100 ms.
            const int i = first + j - pad;
            // Indexes outside the source trace are zeros: before the start for the late trace, and
            // past sample 299 for the others when whole traces grow to 310.
            const double expected = i >= 0 && i < 300 ? f.stored(k, i) : 0.0;
            ASSERT_EQ(peer.data[k][j], float(expected)) << k << " " << j;
          }
        }
      }
    }
  }
#endif
}

}  // namespace
}  // namespace lumbra
