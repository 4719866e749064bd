#pragma once

#include <string>
#include <vector>

namespace lumbra {

// One header label as the axes dialog edits it: a catalogue field index, the first value to label
// and the step between labelled values (0 or less labels every trace).
struct LabelEntry {
  int header = 0;
  double start = 0;
  double step = 0;
  friend bool operator==(const LabelEntry&, const LabelEntry&) = default;
};

// The header-label page's list and the rules of its buttons. It holds at most 99 entries, one
// fewer than the view, and values that the view can take: finite numbers whose truncations fit
// its integers.
class LabelEntries {
 public:
  static constexpr int kMaxEntries = 99;

  int Count() const { return static_cast<int>(entries_.size()); }
  const LabelEntry& At(int i) const { return entries_.at(static_cast<size_t>(i)); }
  const std::vector<LabelEntry>& All() const { return entries_; }

  // Replaces the entries by the view's labels (all of them, even a hundredth).
  void CopyFrom(int count, const int* headers, const int* from, const int* step);
  // The entries as the view takes them, start and step truncated toward zero.
  void CopyTo(std::vector<int>& headers, std::vector<int>& from, std::vector<int>& step) const;

  // Each returns false and changes nothing when it does not apply.
  bool Add(int header);  // start 0, step 0; refused at kMaxEntries entries or a negative header
  bool Remove(int i);
  void Clear() { entries_.clear(); }
  bool MoveUp(int i);
  bool MoveDown(int i);
  // Entry i takes both texts when both are label values (see ParseLabelValue).
  bool SetValues(int i, const std::string& startText, const std::string& stepText);

 private:
  std::vector<LabelEntry> entries_;
};

// A start or step text: a real number (leading blanks skipped, trailing text ignored) that is
// finite and whose truncation fits a 32-bit integer. False leaves value alone.
bool ParseLabelValue(const std::string& text, double& value);

// The shortest decimal text that reads back as the same double ("2.5", "10", "1e+20").
std::string ShortestNumberText(double value);

// The time-axis step typed in milliseconds. Empty result: valid, ms set. Otherwise the error text
// (the parse error, "Time Axis Step should be >= 0.01" or, for an infinite step, "Time Axis Step
// should be a finite number").
std::string CheckTimeAxisStep(const std::string& text, double& ms);

}  // namespace lumbra
