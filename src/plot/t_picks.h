#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plot/t_pick_line.h"

namespace lumbra {

class TPickSet;

// A named set of pick lines drawn in one colour and line width. The set owns its lines; copies
// are deep.
class TPicks {
 public:
  static constexpr int kMaxLines = 1000;
  static constexpr int kDefaultColour = 16711680;

  // Raises "TPicks::TPicks: Memory allocation error" when the line table cannot be had.
  explicit TPicks(TPickSet* owner = nullptr);
  TPicks(const TPicks& other);
  TPicks& operator=(const TPicks& other);
  ~TPicks();

  TPickSet* Owner() const { return owner_; }
  void SetOwner(TPickSet* owner) { owner_ = owner; }

  int Count() const { return static_cast<int>(lines_.size()); }
  // Raises "TPicks::getLn: Index error" outside 0 ... Count() - 1.
  TPickLine& GetLine(int i);
  const TPickLine& GetLine(int i) const;
  // The current line index, -1 for none.
  int Current() const { return current_; }

  // Append an empty line, or one with n points, which becomes current. Raise the line-count error
  // when kMaxLines lines exist already.
  TPickLine& NewLine();
  TPickLine& AddLine(const double* traces, const double* times, int n);
  // Appends the point to the last line (creating one when there is none); the last line becomes
  // current; returns its index.
  int AddPoint(double time, double trace);
  // Removes the last point of the set: the last point of the last line; a line left empty is
  // deleted and the removal repeats on the line before it. Returns the index of the new last point
  // of the line that lost a point, or -1 when no line is left.
  int RemoveLastPoint();
  // Deletes line i (nothing outside 0 ... Count() - 1); the line before it becomes current.
  void DeleteLine(int i);

  int MarkedLineCount() const;
  void SetAllMarks(int value);
  // Deletes the marked points, then the lines left without points.
  void DeleteMarked();
  void MoveMarked(double dtime, double dtrace);
  // The line nearest to (time, trace), with times and traces multiplied by their scales; -1 when
  // every line is empty. distance receives the scaled distance when given.
  int NearestLine(double time, double trace, double timeScale, double traceScale,
                  double* distance = nullptr) const;
  void Clear();

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  int Colour() const { return colour_; }
  void SetColour(int colour) { colour_ = colour; }
  double Width() const { return width_; }  // millimetres
  void SetWidth(double mm) { width_ = mm; }

  // The distance from point (px, py) to the segment (ax, ay) - (bx, by).
  static double SegmentDistance(double ax, double ay, double bx, double by, double px, double py);

 private:
  void checkRoom() const;
  void copyLines(const TPicks& other);

  TPickSet* owner_ = nullptr;
  std::vector<std::unique_ptr<TPickLine>> lines_;
  std::string name_;
  int colour_ = kDefaultColour;
  double width_ = 0.6;
  int current_ = -1;
};

}  // namespace lumbra
