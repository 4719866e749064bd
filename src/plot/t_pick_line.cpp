/*
 * Edits one pick line held as parallel arrays of traces, times and marks. Each change of length
 * touches all three arrays, so that one index addresses the same point in each of them, and it
 * leaves the last point current. Marks are the selection: the bulk delete and move read them and
 * leave unmarked points as they are.
 */
#include "plot/t_pick_line.h"

#include <cmath>

namespace lumbra {

TPickLine::TPickLine(TPicks* owner) : owner_(owner) {}

TPickLine::TPickLine(const double* traces, const double* times, int n, TPicks* owner) : owner_(owner) {
  if (n < 0) n = 0;
  traces_.Set(traces, n);
  times_.Set(times, n);
  marks_.Set(0, n);
  // With n = 0 this gives -1, the value for no current point.
  current_ = n - 1;
}

void TPickLine::SetAllMarks(int value) {
  for (int i = 0; i < marks_.Count(); ++i) marks_[i] = value;
}

int TPickLine::MarkedCount() const {
  int n = 0;
  for (int i = 0; i < marks_.Count(); ++i)
    if (marks_[i] != 0) ++n;
  return n;
}

void TPickLine::AddPoint(double time, double trace) {
  traces_.Add(trace);
  times_.Add(time);
  marks_.Add(0);
  current_ = Count() - 1;
}

int TPickLine::RemoveLastPoint() {
  SetAllMarks(0);
  const int n = Count();
  if (n == 0) return -1;
  traces_.SetLength(n - 1);
  times_.SetLength(n - 1);
  marks_.SetLength(n - 1);
  // n still counts the removed point: from three points, index 1 becomes current and 2 is
  // returned.
  current_ = n - 2;
  return n - 1;
}

int TPickLine::NearestPoint(double time, double trace, double timeScale, double traceScale,
                            double* distance) const {
  int best = -1;
  double bestDistance = 0;
  for (int i = 0; i < Count(); ++i) {
    const double d = std::hypot((trace - traces_[i]) * traceScale, (time - times_[i]) * timeScale);
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  if (distance && best >= 0) *distance = bestDistance;
  return best;
}

void TPickLine::DeleteMarked() {
  doubleArray traces, times;
  intArray marks;
  for (int i = 0; i < Count(); ++i) {
    if (marks_[i] != 0) continue;
    traces.Add(traces_[i]);
    times.Add(times_[i]);
    // Only unmarked points get this far, so 0 is the mark they already had.
    marks.Add(0);
  }
  traces_ = traces;
  times_ = times;
  marks_ = marks;
  current_ = Count() - 1;
}

void TPickLine::MoveMarked(double dtime, double dtrace) {
  for (int i = 0; i < Count(); ++i) {
    if (marks_[i] == 0) continue;
    times_[i] += dtime;
    traces_[i] += dtrace;
  }
}

}  // namespace lumbra
