/*
 * Walks a file's trace headers once, testing each one read against the labels added beforehand and
 * widening the delay range. Run resets marks and range first, so the same labels can serve another
 * run.
 */
#include "data/header_scan.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "data/seis_file.h"
#include "codec/header_field.h"

namespace lumbra {

void HeaderScan::AddLabel(int header, int from, int step, bitArray* marks) {
  if (step < 1 || !marks) return;
  labels_.push_back({header, from, step, marks});
}

bool HeaderScan::Run(SeisFile& file, const Progress& progress) {
  delayFound_ = false;
  delayMin_ = delayMax_ = 0;
  const int64_t total = file.isOpen() ? file.traceCount() : 0;
  // The marks are indexed by int: traces beyond that range never carry a label.
  const int markBits = static_cast<int>(std::min<int64_t>(total, INT_MAX - 8));
  for (const Label& l : labels_) {
    l.marks->Reset(markBits);
    l.marks->Fill(0);
  }
  const int recordSize = file.headerRecordSize();
  std::vector<uint8_t> header(static_cast<size_t>(std::max(recordSize, 240)));
  int lastPercent = -1;
  for (int64_t t = 0; t < total; ++t) {
    // t stays below total, so progress never gets 100 from this loop.
    const int percent = static_cast<int>(t * 100 / total);
    if (percent != lastPercent) {
      if (!progress(percent)) return false;
      lastPercent = percent;
    }
    if (!file.readTraceHeader(t, header.data())) continue;
    if (t < markBits) {
      for (const Label& l : labels_) {
        const double v = file.headerValueOf(t, l.header, header.data());
        // With from 10 and step 5, 25 gives 3 and 0 gives -2, both marked; 27 gives 3.4 and is
        // not. Infinity equals its own floor, hence the isfinite test.
        const double x = (v - l.from) / l.step;
        if (std::isfinite(x) && x == std::floor(x)) l.marks->Set(1, static_cast<int>(t));
      }
    }
    const int delay = static_cast<int>(readField(2, header.data(), 109, recordSize, file.isBigEndian()));
    // The first delay sets both ends; otherwise delays of 200 and 300 would give a minimum of 0.
    if (!delayFound_) {
      delayMin_ = delayMax_ = delay;
      delayFound_ = true;
    } else {
      delayMin_ = std::min(delayMin_, delay);
      delayMax_ = std::max(delayMax_, delay);
    }
  }
  return true;
}

}  // namespace lumbra
