#include "survey/survey_grid.h"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_set>

namespace lumbra {

const char* surveySortingName(SurveySorting sorting) {
  switch (sorting) {
    case SurveySorting::InlineMajor: return "inline";
    case SurveySorting::CrosslineMajor: return "crossline";
    case SurveySorting::None: break;
  }
  return "none";
}

int64_t SurveyAxis::indexOf(int64_t v) const {
  if (count <= 0 || v < first || v > last) return -1;
  const int64_t d = v - first;
  return d % step == 0 ? d / step : -1;
}

SurveyAxis surveyAxisOf(const std::vector<int32_t>& values) {
  SurveyAxis axis;
  if (values.empty()) return axis;
  // The distinct values and how many traces hold each: counted over the range of the values when
  // it is no larger than the values themselves (a grid's keys), else sorted.
  std::vector<int32_t> distinct;
  std::vector<int64_t> counts;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  const int64_t range = int64_t{*hi} - *lo + 1;
  if (range <= std::max<int64_t>(static_cast<int64_t>(values.size()), 65536)) {
    std::vector<int64_t> tally(static_cast<size_t>(range), 0);
    const int64_t low = *lo;
    for (int32_t v : values) ++tally[static_cast<size_t>(v - low)];
    for (int64_t i = 0; i < range; ++i)
      if (tally[static_cast<size_t>(i)] > 0) {
        distinct.push_back(static_cast<int32_t>(low + i));
        counts.push_back(tally[static_cast<size_t>(i)]);
      }
  } else {
    std::vector<int32_t> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    for (int32_t v : sorted) {
      if (distinct.empty() || distinct.back() != v) {
        distinct.push_back(v);
        counts.push_back(0);
      }
      ++counts.back();
    }
  }
  if (distinct.size() > 1) {
    // The commonest gap between neighbouring values; ties go to the smaller gap.
    std::map<int64_t, int64_t> gaps;
    for (size_t i = 1; i < distinct.size(); ++i) ++gaps[int64_t{distinct[i]} - distinct[i - 1]];
    int64_t best = 0;
    for (const auto& [gap, n] : gaps)
      if (n > best) {
        best = n;
        axis.step = gap;
      }
  }
  // Groups of values no more than kGroupGap steps apart. The axis spans the groups that hold a
  // share of the traces; a small group far outside them (a few traces with a wrong key) stays off
  // the axis instead of stretching it over cells no trace fills.
  constexpr int64_t kGroupGap = 16;
  const auto n = static_cast<int64_t>(values.size());
  size_t from = distinct.size(), to = 0;  // the first and last value of the groups kept
  for (size_t g = 0; g < distinct.size();) {
    size_t e = g;
    int64_t traces = counts[g];
    while (e + 1 < distinct.size() && int64_t{distinct[e + 1]} - distinct[e] <= kGroupGap * axis.step)
      traces += counts[++e];
    if (traces * 100 > n) {
      from = std::min(from, g);
      to = e;
    }
    g = e + 1;
  }
  if (from > to) from = 0, to = distinct.size() - 1;
  axis.first = distinct[from];
  axis.last = distinct[to];
  axis.count = (axis.last - axis.first) / axis.step + 1;
  // The last value on the axis (a largest value off the step lattice does not extend it).
  axis.last = axis.first + (axis.count - 1) * axis.step;
  return axis;
}

namespace {

// Whether the traces come in one block per value of the key, the blocks in monotone order.
bool blockSorted(const std::vector<int32_t>& keys, const std::vector<char>& onGrid) {
  std::unordered_set<int32_t> seen;
  bool have = false;
  int32_t current = 0;
  int direction = 0;
  for (size_t k = 0; k < keys.size(); ++k) {
    if (!onGrid[k]) continue;
    const int32_t v = keys[k];
    if (have && v == current) continue;
    if (have) {
      const int d = v > current ? 1 : -1;
      if (direction == 0) direction = d;
      if (d != direction) return false;
    }
    if (!seen.insert(v).second) return false;
    current = v;
    have = true;
  }
  return true;
}

}  // namespace

SurveyGrid SurveyGrid::FromKeys(const std::vector<int32_t>& inlines, const std::vector<int32_t>& crosslines,
                                double minFilled) {
  SurveyGrid g;
  const size_t n = std::min(inlines.size(), crosslines.size());
  g.traces_ = static_cast<int64_t>(n);
  if (n == 0) {
    g.reason_ = "the file has no trace";
    return g;
  }
  g.il_ = surveyAxisOf(inlines);
  g.xl_ = surveyAxisOf(crosslines);
  const int64_t limit = 4 * g.traces_ + 64;
  // Both counts are at most 2^32; the product is checked without overflow.
  if (g.il_.count > limit || g.xl_.count > limit || g.il_.count * g.xl_.count > limit) {
    g.reason_ = "the keys spread " + std::to_string(n) + " traces over " + std::to_string(g.il_.count) +
                " x " + std::to_string(g.xl_.count) + " cells";
    return g;
  }
  const int64_t cells = g.il_.count * g.xl_.count;
  g.first_.assign(static_cast<size_t>(cells), -1);
  g.fold_.assign(static_cast<size_t>(cells), 0);
  std::vector<char> onGrid(n, 0);
  // SurveyAxis::indexOf, without the division on axes of step 1.
  const auto indexOn = [](const SurveyAxis& a, int64_t v) -> int64_t {
    if (a.count <= 0 || v < a.first || v > a.last) return -1;
    const int64_t d = v - a.first;
    if (a.step == 1) return d;
    return d % a.step == 0 ? d / a.step : -1;
  };
  for (size_t k = 0; k < n; ++k) {
    const int64_t i = indexOn(g.il_, inlines[k]);
    const int64_t j = indexOn(g.xl_, crosslines[k]);
    if (i < 0 || j < 0) {
      g.offGrid_.push_back(static_cast<int64_t>(k));
      continue;
    }
    onGrid[k] = 1;
    const size_t c = static_cast<size_t>(i * g.xl_.count + j);
    if (g.fold_[c]++ == 0) {
      g.first_[c] = static_cast<int64_t>(k);
      ++g.filled_;
    } else {
      g.duplicates_.push_back(static_cast<int64_t>(k));
      g.byCell_.emplace_back(static_cast<int64_t>(c), static_cast<int64_t>(k));
    }
    g.maxFold_ = std::max(g.maxFold_, g.fold_[c]);
  }
  if (static_cast<double>(g.filled_) < minFilled * static_cast<double>(cells)) {
    g.reason_ = "only " + std::to_string(g.filled_) + " of the " + std::to_string(cells) +
                " cells the keys span hold a trace";
    g.first_.clear();
    g.fold_.clear();
    g.byCell_.clear();
    return g;
  }
  std::sort(g.byCell_.begin(), g.byCell_.end());
  if (blockSorted(inlines, onGrid))
    g.sorting_ = SurveySorting::InlineMajor;
  else if (blockSorted(crosslines, onGrid))
    g.sorting_ = SurveySorting::CrosslineMajor;
  g.valid_ = true;
  return g;
}

int64_t SurveyGrid::cellTrace(int64_t i, int64_t j) const {
  if (!valid_ || i < 0 || j < 0 || i >= il_.count || j >= xl_.count) return -1;
  return first_[static_cast<size_t>(i * xl_.count + j)];
}

int SurveyGrid::cellFold(int64_t i, int64_t j) const {
  if (!valid_ || i < 0 || j < 0 || i >= il_.count || j >= xl_.count) return 0;
  return fold_[static_cast<size_t>(i * xl_.count + j)];
}

std::vector<int64_t> SurveyGrid::cellTraces(int64_t i, int64_t j) const {
  const int64_t first = cellTrace(i, j);
  if (first < 0) return {};
  std::vector<int64_t> out{first};
  const int64_t c = i * xl_.count + j;
  for (auto it = std::lower_bound(byCell_.begin(), byCell_.end(), std::pair<int64_t, int64_t>{c, -1});
       it != byCell_.end() && it->first == c; ++it)
    out.push_back(it->second);
  return out;
}

std::vector<int64_t> SurveyGrid::lineTraces(int64_t i, int64_t j, int64_t di, int64_t dj, int64_t n) const {
  std::vector<int64_t> out;
  for (int64_t s = 0; s < n; ++s, i += di, j += dj)
    if (const int64_t t = cellTrace(i, j); t >= 0) out.push_back(t);
  return out;
}

std::vector<int64_t> SurveyGrid::inlineTraces(int64_t inlineValue) const {
  const int64_t i = il_.indexOf(inlineValue);
  if (!valid_ || i < 0) return {};
  return lineTraces(i, 0, 0, 1, xl_.count);
}

std::vector<int64_t> SurveyGrid::crosslineTraces(int64_t crosslineValue) const {
  const int64_t j = xl_.indexOf(crosslineValue);
  if (!valid_ || j < 0) return {};
  return lineTraces(0, j, 1, 0, il_.count);
}

SurveyEnsembles ensemblesOf(const std::vector<double>& keys) {
  SurveyEnsembles e;
  std::unordered_set<double> closed;
  for (size_t k = 0; k < keys.size(); ++k) {
    const double v = keys[k];
    if (!e.runs.empty() && e.runs.back().value == v) {
      ++e.runs.back().count;
      continue;
    }
    if (!e.runs.empty()) closed.insert(e.runs.back().value);
    if (closed.count(v)) ++e.splitValues;
    e.runs.push_back({v, static_cast<int64_t>(k), 1});
  }
  return e;
}

}  // namespace lumbra
