/*
 * Edits the list of header labels and checks the numbers typed for the plot axes. Labels come in
 * as the view's parallel integer arrays, are held as doubles so that a typed fraction survives
 * further editing, and are truncated on the way back out. The edit methods test their arguments
 * first and report a refusal by returning false with the list untouched. Typed text goes through
 * parseReal, whose Error becomes a return value here.
 */
#include "plot/axes_options.h"

#include <cmath>
#include <limits>
#include <utility>

#include "util/error.h"
#include "util/text_util.h"

namespace lumbra {

void LabelEntries::CopyFrom(int count, const int* headers, const int* from, const int* step) {
  // kMaxEntries is not applied here. With 100 labels taken over, Add refuses until two have been
  // removed.
  entries_.clear();
  for (int i = 0; i < count; ++i)
    entries_.push_back(LabelEntry{headers[i], double(from[i]), double(step[i])});
}

void LabelEntries::CopyTo(std::vector<int>& headers, std::vector<int>& from, std::vector<int>& step) const {
  headers.clear();
  from.clear();
  step.clear();
  for (const LabelEntry& e : entries_) {
    headers.push_back(e.header);
    // ParseLabelValue keeps every value within int after truncation
    from.push_back(static_cast<int>(std::trunc(e.start)));
    step.push_back(static_cast<int>(std::trunc(e.step)));
  }
}

bool LabelEntries::Add(int header) {
  if (Count() >= kMaxEntries || header < 0) return false;
  entries_.push_back(LabelEntry{header, 0, 0});
  return true;
}

bool LabelEntries::Remove(int i) {
  if (i < 0 || i >= Count()) return false;
  entries_.erase(entries_.begin() + i);
  return true;
}

bool LabelEntries::MoveUp(int i) {
  if (Count() < 2 || i <= 0 || i >= Count()) return false;
  std::swap(entries_[static_cast<size_t>(i)], entries_[static_cast<size_t>(i - 1)]);
  return true;
}

bool LabelEntries::MoveDown(int i) {
  if (Count() < 2 || i < 0 || i >= Count() - 1) return false;
  std::swap(entries_[static_cast<size_t>(i)], entries_[static_cast<size_t>(i + 1)]);
  return true;
}

bool LabelEntries::SetValues(int i, const std::string& startText, const std::string& stepText) {
  if (i < 0 || i >= Count()) return false;
  double start = 0, step = 0;
  // Both texts are parsed into locals before either is stored, so a bad step cannot leave a new
  // start beside the old step.
  if (!ParseLabelValue(startText, start) || !ParseLabelValue(stepText, step)) return false;
  entries_[static_cast<size_t>(i)].start = start;
  entries_[static_cast<size_t>(i)].step = step;
  return true;
}

bool ParseLabelValue(const std::string& text, double& value) {
  double v = 0;
  try {
    v = parseReal(text);
  } catch (const Error&) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  // The limits apply to the truncated value: 2147483647.9 passes, 2147483648 fails. The caller
  // still receives the fraction.
  const double t = std::trunc(v);
  if (t < static_cast<double>(std::numeric_limits<int>::min()) ||
      t > static_cast<double>(std::numeric_limits<int>::max()))
    return false;
  value = v;
  return true;
}

std::string ShortestNumberText(double value) {
  // formatText and parseReal always use '.', whatever the process locale. Of the texts that read
  // back exactly, the shortest ("10" rather than "1e+01").
  if (!std::isfinite(value)) return formatText("%g", value);
  std::string best;
  // Seventeen significant digits are enough for a double to survive the round trip. For 10,
  // precision 1 gives "1e+01" and precision 2 the shorter "10", which replaces it.
  for (int precision = 1; precision <= 17; ++precision) {
    std::string text = formatText("%.*g", precision, value);
    if (parseReal(text) == value && (best.empty() || text.size() < best.size())) best = std::move(text);
  }
  return best;
}

std::string CheckTimeAxisStep(const std::string& text, double& ms) {
  double v = 0;
  try {
    v = parseReal(text);
  } catch (const Error& e) {
    return e.what();
  }
  // NaN fails this comparison as well
  if (!(v >= 0.01)) return "Time Axis Step should be >= 0.01";
  // Positive infinity passes the comparison above, so it needs a test of its own.
  if (std::isinf(v)) return "Time Axis Step should be a finite number";
  ms = v;
  return {};
}

}  // namespace lumbra
