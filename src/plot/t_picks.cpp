/*
 * Holds the lines of one pick set, passes edits on to them and measures distances to them in
 * scaled coordinates. Lines are owned through unique_ptr and point back to their set, so copying
 * and assigning set that owner again. New points go to the last line, whichever line is current,
 * and that line then becomes current. Marks select points across all lines, and MoveMarked and
 * DeleteMarked act on them.
 */
#include "plot/t_picks.h"

#include <cmath>
#include <new>

#include "util/error.h"

namespace lumbra {

TPicks::TPicks(TPickSet* owner) : owner_(owner) {
  try {
    lines_.reserve(kMaxLines);
  } catch (const std::bad_alloc&) {
    throw Error("TPicks::TPicks: Memory allocation error");
  } catch (const std::length_error&) {
    throw Error("TPicks::TPicks: Memory allocation error");
  }
}

TPicks::TPicks(const TPicks& other) : TPicks(other.owner_) {
  name_ = other.name_;
  colour_ = other.colour_;
  width_ = other.width_;
  current_ = other.current_;
  copyLines(other);
}

TPicks& TPicks::operator=(const TPicks& other) {
  if (this == &other) return *this;
  // Copying first means that a failure leaves this set as it was. The lines taken over by the swap
  // name the temporary copy as their owner until the loop has run.
  TPicks copy(other);
  lines_.swap(copy.lines_);
  for (auto& line : lines_) line->SetOwner(this);
  owner_ = other.owner_;
  name_ = other.name_;
  colour_ = other.colour_;
  width_ = other.width_;
  current_ = other.current_;
  return *this;
}

TPicks::~TPicks() = default;

void TPicks::copyLines(const TPicks& other) {
  for (const auto& line : other.lines_) {
    lines_.push_back(std::make_unique<TPickLine>(*line));
    lines_.back()->SetOwner(this);
  }
}

TPickLine& TPicks::GetLine(int i) {
  if (i < 0 || i >= Count()) throw Error("TPicks::getLn: Index error");
  return *lines_[static_cast<size_t>(i)];
}

const TPickLine& TPicks::GetLine(int i) const {
  if (i < 0 || i >= Count()) throw Error("TPicks::getLn: Index error");
  return *lines_[static_cast<size_t>(i)];
}

void TPicks::checkRoom() const {
  if (Count() >= kMaxLines)
    throw Error("TPicks::AddLine: line count: " + std::to_string(Count()) +
                "is more then maximum: " + std::to_string(kMaxLines));
}

TPickLine& TPicks::NewLine() {
  // Checked before anything is added, so a full set is unchanged when the Error is raised.
  checkRoom();
  lines_.push_back(std::make_unique<TPickLine>(this));
  current_ = Count() - 1;
  return *lines_.back();
}

TPickLine& TPicks::AddLine(const double* traces, const double* times, int n) {
  checkRoom();
  lines_.push_back(std::make_unique<TPickLine>(traces, times, n, this));
  current_ = Count() - 1;
  return *lines_.back();
}

int TPicks::AddPoint(double time, double trace) {
  if (lines_.empty()) NewLine();
  lines_.back()->AddPoint(time, trace);
  current_ = Count() - 1;
  return current_;
}

int TPicks::RemoveLastPoint() {
  while (!lines_.empty()) {
    // The result is 0 for a line that has just lost its only point and -1 for one that was empty
    // already; both are deleted and the loop goes on. With lines of 3 and 1 points, the second
    // line goes, the first loses a point too, and the result is index 1.
    const int left = lines_.back()->RemoveLastPoint();
    if (left > 0) return left - 1;
    DeleteLine(Count() - 1);
  }
  return -1;
}

void TPicks::DeleteLine(int i) {
  if (i < 0 || i >= Count()) return;
  lines_.erase(lines_.begin() + i);
  current_ = lines_.empty() ? -1 : (i - 1 < 0 ? 0 : i - 1);
}

int TPicks::MarkedLineCount() const {
  int n = 0;
  for (const auto& line : lines_)
    if (line->MarkedCount() > 0) ++n;
  return n;
}

void TPicks::SetAllMarks(int value) {
  for (auto& line : lines_) line->SetAllMarks(value);
}

void TPicks::DeleteMarked() {
  for (auto& line : lines_)
    if (line->MarkedCount() > 0) line->DeleteMarked();
  std::vector<std::unique_ptr<TPickLine>> kept;
  kept.reserve(kMaxLines);
  for (auto& line : lines_)
    if (line->Count() > 0) kept.push_back(std::move(line));
  lines_.swap(kept);
  if (current_ >= Count()) current_ = Count() - 1;
}

void TPicks::MoveMarked(double dtime, double dtrace) {
  for (auto& line : lines_)
    if (line->MarkedCount() > 0) line->MoveMarked(dtime, dtrace);
}

double TPicks::SegmentDistance(double ax, double ay, double bx, double by, double px, double py) {
  // A segment without length would divide by zero below.
  if (ax == bx && ay == by) return std::hypot(px - ax, py - ay);
  // Foot of the perpendicular from P on the line AB.
  const double dx = bx - ax, dy = by - ay;
  // s is the place of the foot along AB, 0 at A and 1 at B. For A (0, 0), B (4, 0) and P (1, 3) it
  // is 4 / 16 = 0.25, the foot is (1, 0) and the distance 3.
  const double s = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  const double fx = ax + s * dx, fy = ay + s * dy;
  // Whether the foot lies between A and B, judged along the coordinate the segment is longer in.
  bool inside;
  if (std::fabs(dx) >= std::fabs(dy))
    inside = (fx >= std::fmin(ax, bx) && fx <= std::fmax(ax, bx));
  else
    inside = (fy >= std::fmin(ay, by) && fy <= std::fmax(ay, by));
  if (inside) return std::hypot(px - fx, py - fy);
  // The foot lies outside, so the nearer end counts. With the same A and B, P (7, 4) has its foot
  // at (7, 0) and is 5 away from B.
  const double da = std::hypot(px - ax, py - ay);
  const double db = std::hypot(px - bx, py - by);
  return da < db ? da : db;
}

int TPicks::NearestLine(double time, double trace, double timeScale, double traceScale,
                        double* distance) const {
  // Points are scaled before measuring, because with unequal scales the foot of the perpendicular
  // moves; a distance taken in data units could not be converted afterwards.
  const double px = trace * traceScale, py = time * timeScale;
  int best = -1;
  double bestDistance = 0;
  for (int i = 0; i < Count(); ++i) {
    const TPickLine& line = *lines_[static_cast<size_t>(i)];
    const int n = line.Count();
    // A line without points has no distance and can never be the nearest.
    if (n == 0) continue;
    double d;
    if (n == 1) {
      d = std::hypot(px - line.Trace(0) * traceScale, py - line.Time(0) * timeScale);
    } else {
      d = 0;
      for (int j = 1; j < n; ++j) {
        const double s = SegmentDistance(line.Trace(j - 1) * traceScale, line.Time(j - 1) * timeScale,
                                         line.Trace(j) * traceScale, line.Time(j) * timeScale, px, py);
        // The first segment is taken whatever its distance, since the starting 0 would beat every
        // real one.
        if (j == 1 || s < d) d = s;
      }
    }
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  if (distance && best >= 0) *distance = bestDistance;
  return best;
}

void TPicks::Clear() {
  lines_.clear();
  current_ = -1;
}

}  // namespace lumbra
