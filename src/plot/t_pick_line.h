#pragma once

#include "util/double_array.h"
#include "util/int_array.h"

namespace lumbra {

class TPicks;

// One pick line: a polyline of (trace, time) points in data coordinates (trace coordinate k + 1 for
// display trace k, time in seconds), with one selection mark per point. The three arrays always
// have the same length.
class TPickLine {
 public:
  explicit TPickLine(TPicks* owner = nullptr);
  // The first n points of the two arrays, unmarked; the last point is current.
  TPickLine(const double* traces, const double* times, int n, TPicks* owner = nullptr);

  TPicks* Owner() const { return owner_; }
  void SetOwner(TPicks* owner) { owner_ = owner; }

  int Count() const { return traces_.Count(); }
  // Raise the arrays' index errors outside 0 ... Count() - 1.
  double Trace(int i) const { return traces_[i]; }
  double Time(int i) const { return times_[i]; }
  int Mark(int i) const { return marks_[i]; }
  void SetMark(int i, int value) { marks_[i] = value; }
  // The current point: the last one after an addition, -1 when there are none.
  int Current() const { return current_; }

  void SetAllMarks(int value);
  int MarkedCount() const;
  // Appends an unmarked point; it becomes current.
  void AddPoint(double time, double trace);
  // Clears every mark; removes the last point and returns the new count, or -1 when there was none.
  int RemoveLastPoint();
  // The point nearest to (time, trace) with each difference multiplied by its scale; the first of
  // equal distances; -1 for an empty line. distance receives the scaled distance when given.
  int NearestPoint(double time, double trace, double timeScale, double traceScale,
                   double* distance = nullptr) const;
  // Removes the marked points, keeping the order of the others.
  void DeleteMarked();
  // Moves every marked point by the offsets.
  void MoveMarked(double dtime, double dtrace);

 private:
  TPicks* owner_ = nullptr;
  doubleArray traces_;
  doubleArray times_;
  intArray marks_;
  int current_ = -1;
};

}  // namespace lumbra
