#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plot/t_picks.h"

namespace lumbra {

class MessageServices;

// All pick-line sets of a view, the nearest-pick search over them and the picks text file.
//
// The picks file holds, for each set, a header line "->" + the name left-justified in 15
// characters + the line width (mm, "%10g") + the colour ("%10d"), then one line per point: trace
// coordinate and time in seconds ("%11g %11g") and 0 for the first point of a pick line, 1 for each
// following point of the same line. Names longer than 15 characters are written whole; the reader
// takes the width and colour from the end of the header line, so they load as well.
class TPickSet {
 public:
  static constexpr int kMaxSets = 1000;
  // The found position when the last search found no point.
  static constexpr double kNotFound = -99999;

  // Raises "TPickSet::TPickSet: Memory allocation error" when the set table cannot be had.
  TPickSet();
  TPickSet(const TPickSet& other);
  TPickSet& operator=(const TPickSet& other);
  ~TPickSet();

  int Count() const { return static_cast<int>(sets_.size()); }
  // Raises "TPickSet::getPk: Index Error" outside 0 ... Count() - 1.
  TPicks& GetSet(int i);
  const TPicks& GetSet(int i) const;
  // Takes the set over: it is appended and becomes current. With kMaxSets sets already it raises
  // the set-count error (and the set is destroyed).
  TPicks& AddSet(std::unique_ptr<TPicks> set);
  // The index of the first set whose name equals name exactly, or -1.
  int FindByName(const std::string& name) const;

  // current = -1 when there are no sets, else i limited to 0 ... Count() - 1.
  void SetCurrent(int i);
  int CurrentIndex() const { return current_; }
  TPicks* CurrentSet();
  // The current line of the current set and the current point of that line; -1 without.
  int CurrentLine() const;
  int CurrentPoint() const;
  // Clears every mark, then marks the current point of the current line of the current set.
  void MarkCurrentPoint();

  void SetAllMarks(int value);
  // Deletes the marked points, the lines left without points and then the sets left without lines.
  void DeleteMarked();
  void MoveMarked(double dtime, double dtrace);

  // The set, line and point nearest to (time, trace) with the scales applied; returns the set index
  // or -1 and keeps the result for the queries below.
  int FindNearest(double time, double trace, double timeScale, double traceScale);
  int FoundSet() const { return foundSet_; }
  int FoundLine() const { return foundLine_; }
  int FoundPoint() const { return foundPoint_; }
  // The trace and time of the found point, kNotFound when no point was found.
  double FoundTrace() const;
  double FoundTime() const;

  void Clear();

  // Write all sets to / replace them by the sets of a picks file. Both return 0 on success and -1
  // on failure; the failure's text ("Cannot create text file: ", "Cannot open text file: " or "Bad
  // data in picks file: " followed by the path) is kept in LastError() and shown in the alert box
  // of messages when given. A failed load keeps the sets read before the bad line.
  int SavePicks(const std::string& path, MessageServices* messages = nullptr);
  int LoadPicks(const std::string& path, MessageServices* messages = nullptr);
  const std::string& LastError() const { return lastError_; }

  // One header line of the picks file, with its line end: the set's name, width and colour.
  static std::string HeaderLine(const TPicks& set);
  // Reads a header line (with or without its line end). False when it is not a valid header.
  static bool ParseHeaderLine(const std::string& line, std::string& name, double& width, int& colour);

 private:
  int fail(const std::string& message, MessageServices* messages);

  std::vector<std::unique_ptr<TPicks>> sets_;
  int current_ = -1;
  int foundSet_ = -1;
  int foundLine_ = -1;
  int foundPoint_ = -1;
  std::string lastError_;
};

}  // namespace lumbra
