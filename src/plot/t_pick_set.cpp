/*
 * Keeps the pick sets of a view, finds the pick nearest to a position and writes the sets to a
 * text file or reads them back. Each set is owned through a unique_ptr and points back to its
 * container, so copying, assigning and adding all set that owner. A search keeps its result as
 * three indexes, from which the found trace and time are looked up on request. Saving writes a
 * header for each set and a line for each point; loading builds one set at a time and hands it to
 * AddSet when the next header or the end of the file is reached.
 */
#include "plot/t_pick_set.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "util/error.h"
#include "util/file_io.h"
#include "util/message_services.h"

namespace lumbra {

namespace {

bool isLineSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Tabs and line ends become blanks, then leading and trailing blanks go.
std::string cleanName(std::string name) {
  for (char& c : name)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = name.find_last_not_of(' ');
  return name.substr(first, last - first + 1);
}

// The last whitespace-separated token ending at or before `end` (exclusive): [begin, end).
bool lastToken(const std::string& s, size_t end, size_t& begin, size_t& tokenEnd) {
  while (end > 0 && isLineSpace(s[end - 1])) --end;
  // Only whitespace lay before end: there is no token, and the outputs stay as they were.
  if (end == 0) return false;
  size_t b = end;
  while (b > 0 && !isLineSpace(s[b - 1])) --b;
  // In "->A 0.6 255" a search from the end of the string finds 255; a second one, started at the
  // position where 255 begins, finds 0.6.
  begin = b;
  tokenEnd = end;
  return true;
}

// Takes the text only when strtol uses all of it and the value fits an int; otherwise value is
// left alone. The explicit range is needed where long has 64 bits, since 3000000000 then sets no
// errno.
bool parseWholeInt(const std::string& text, int& value) {
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || v < -2147483647L - 1 || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

// Text left over after the number, as in "0.6mm", makes it fail without touching value.
bool parseWholeDouble(const std::string& text, double& value) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0') return false;
  value = v;
  return true;
}

}  // namespace

TPickSet::TPickSet() {
  try {
    // The table gets its full size at once, so that a shortage of memory for it shows here and a
    // later push_back within kMaxSets never has to move it.
    sets_.reserve(kMaxSets);
  } catch (const std::bad_alloc&) {
    throw Error("TPickSet::TPickSet: Memory allocation error");
  } catch (const std::length_error&) {
    throw Error("TPickSet::TPickSet: Memory allocation error");
  }
}

// Running the default constructor first makes the object complete before the loop, so its
// destructor frees the sets copied so far if copying the next one throws.
TPickSet::TPickSet(const TPickSet& other) : TPickSet() {
  for (const auto& set : other.sets_) {
    sets_.push_back(std::make_unique<TPicks>(*set));
    sets_.back()->SetOwner(this);
  }
  current_ = other.current_;
  foundSet_ = other.foundSet_;
  foundLine_ = other.foundLine_;
  foundPoint_ = other.foundPoint_;
}

TPickSet& TPickSet::operator=(const TPickSet& other) {
  if (this == &other) return *this;
  // The copy is finished before anything here changes, so a failure in it leaves this object with
  // its old sets. After the swap the old sets are destroyed with copy, while the new ones name
  // copy as their owner until the loop below corrects that.
  TPickSet copy(other);
  sets_.swap(copy.sets_);
  for (auto& set : sets_) set->SetOwner(this);
  current_ = other.current_;
  foundSet_ = other.foundSet_;
  foundLine_ = other.foundLine_;
  foundPoint_ = other.foundPoint_;
  return *this;
}

TPickSet::~TPickSet() = default;

TPicks& TPickSet::GetSet(int i) {
  if (i < 0 || i >= Count()) throw Error("TPickSet::getPk: Index Error");
  return *sets_[static_cast<size_t>(i)];
}

const TPicks& TPickSet::GetSet(int i) const {
  if (i < 0 || i >= Count()) throw Error("TPickSet::getPk: Index Error");
  return *sets_[static_cast<size_t>(i)];
}

TPicks& TPickSet::AddSet(std::unique_ptr<TPicks> set) {
  if (Count() >= kMaxSets)
    throw Error("TPickSet::AddLine: Picks count: " + std::to_string(Count()) +
                "is more than expected: " + std::to_string(kMaxSets));
  // A null pointer stands for a new, empty set.
  if (!set) set = std::make_unique<TPicks>();
  set->SetOwner(this);
  sets_.push_back(std::move(set));
  current_ = Count() - 1;
  return *sets_.back();
}

int TPickSet::FindByName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i)
    if (sets_[static_cast<size_t>(i)]->Name() == name) return i;
  return -1;
}

void TPickSet::SetCurrent(int i) {
  if (sets_.empty())
    current_ = -1;
  else
    current_ = i < 0 ? 0 : (i >= Count() ? Count() - 1 : i);
}

TPicks* TPickSet::CurrentSet() {
  return current_ >= 0 && current_ < Count() ? sets_[static_cast<size_t>(current_)].get() : nullptr;
}

int TPickSet::CurrentLine() const {
  if (current_ < 0 || current_ >= Count()) return -1;
  return sets_[static_cast<size_t>(current_)]->Current();
}

int TPickSet::CurrentPoint() const {
  const int line = CurrentLine();
  if (line < 0) return -1;
  // CurrentLine has checked current_ already, so a line of 0 or more means that the set index is
  // valid.
  const TPicks& set = *sets_[static_cast<size_t>(current_)];
  if (line >= set.Count()) return -1;
  return set.GetLine(line).Current();
}

void TPickSet::MarkCurrentPoint() {
  for (auto& set : sets_) set->SetAllMarks(0);
  const int line = CurrentLine();
  const int point = CurrentPoint();
  // The marks are cleared by now: without a current point nothing stays marked.
  if (line < 0 || point < 0) return;
  TPickLine& l = sets_[static_cast<size_t>(current_)]->GetLine(line);
  if (point < l.Count()) l.SetMark(point, 1);
}

void TPickSet::SetAllMarks(int value) {
  for (auto& set : sets_) set->SetAllMarks(value);
}

void TPickSet::DeleteMarked() {
  for (auto& set : sets_)
    if (set->MarkedLineCount() > 0) set->DeleteMarked();
  // Moving the pointers over keeps the order of the sets and the addresses of the TPicks objects.
  // The reserve is repeated because kept becomes the table in the swap.
  std::vector<std::unique_ptr<TPicks>> kept;
  kept.reserve(kMaxSets);
  for (auto& set : sets_)
    if (set->Count() > 0) kept.push_back(std::move(set));
  sets_.swap(kept);
  // Pulls the index back to the last set when it lies beyond the end, and to -1 when no set is
  // left.
  if (current_ >= Count()) current_ = Count() - 1;
}

void TPickSet::MoveMarked(double dtime, double dtrace) {
  for (auto& set : sets_)
    if (set->MarkedLineCount() > 0) set->MoveMarked(dtime, dtrace);
}

// Works in two steps: the nearest line over all sets, measured to its segments, and then the
// nearest point on that line. The point found need not be the nearest of all points: beside the
// middle of a long segment, a point of another line may be closer than both ends of that segment.
int TPickSet::FindNearest(double time, double trace, double timeScale, double traceScale) {
  foundSet_ = foundLine_ = foundPoint_ = -1;
  double best = 0;
  for (int i = 0; i < Count(); ++i) {
    double d = 0;
    const int line = sets_[static_cast<size_t>(i)]->NearestLine(time, trace, timeScale, traceScale, &d);
    if (line < 0) continue;
    // The strict comparison keeps the earlier set when two are equally near.
    if (foundSet_ < 0 || d < best) {
      foundSet_ = i;
      foundLine_ = line;
      best = d;
    }
  }
  if (foundSet_ >= 0)
    foundPoint_ = sets_[static_cast<size_t>(foundSet_)]
                      ->GetLine(foundLine_)
                      .NearestPoint(time, trace, timeScale, traceScale);
  return foundSet_;
}

double TPickSet::FoundTrace() const {
  // foundPoint_ is filled last and only after a line was found, so this one test covers the set
  // and line indexes too.
  if (foundPoint_ < 0) return kNotFound;
  return sets_[static_cast<size_t>(foundSet_)]->GetLine(foundLine_).Trace(foundPoint_);
}

double TPickSet::FoundTime() const {
  if (foundPoint_ < 0) return kNotFound;
  return sets_[static_cast<size_t>(foundSet_)]->GetLine(foundLine_).Time(foundPoint_);
}

void TPickSet::Clear() {
  sets_.clear();
  current_ = -1;
}

int TPickSet::fail(const std::string& message, MessageServices* messages) {
  lastError_ = message;
  if (messages) messages->ShowAlert(message);
  return -1;
}

std::string TPickSet::HeaderLine(const TPicks& set) {
  // The first call only measures, because the name may have any length. The added character takes
  // the terminating null of the second call and is cut off again below. A short name with width
  // 0.6 and colour 255 gives 2 + 15 + 1 + 10 + 1 + 10 + 1 = 40 characters.
  const int n =
      std::snprintf(nullptr, 0, "->%-15s %10g %10d\n", set.Name().c_str(), set.Width(), set.Colour());
  std::string line(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  std::snprintf(line.data(), line.size(), "->%-15s %10g %10d\n", set.Name().c_str(), set.Width(),
                set.Colour());
  line.resize(line.size() - 1);
  return line;
}

bool TPickSet::ParseHeaderLine(const std::string& line, std::string& name, double& width, int& colour) {
  if (line.size() < 40 || line.compare(0, 2, "->") != 0) return false;

  // The width and colour are the last two numbers of the line, whatever the length of the name
  // before them.
  size_t colourBegin, colourEnd, widthBegin, widthEnd;
  if (lastToken(line, line.size(), colourBegin, colourEnd) && colourBegin > 2 &&
      lastToken(line, colourBegin, widthBegin, widthEnd) && widthBegin > 2) {
    double w;
    int c;
    if (parseWholeInt(line.substr(colourBegin, colourEnd - colourBegin), c) &&
        parseWholeDouble(line.substr(widthBegin, widthEnd - widthBegin), w)) {
      // The outputs are written only after both numbers have parsed. The name is all that stands
      // between "->" and the width, so "Top sand" keeps its inner blank and loses just the
      // padding.
      name = cleanName(line.substr(2, widthBegin - 2));
      width = w;
      colour = c;
      return true;
    }
  }
  // The fixed layout: the name in the 15 characters after "->", the numbers from position 17 on.
  double w;
  int c;
  // sscanf stops after the second number, so a line whose last token is no integer can still be
  // read here. Position 17 exists because shorter lines were turned away at the top.
  if (std::sscanf(line.c_str() + 17, "%lg %d", &w, &c) != 2) return false;
  name = cleanName(line.substr(2, 15));
  width = w;
  colour = c;
  return true;
}

int TPickSet::SavePicks(const std::string& path, MessageServices* messages) {
  lastError_.clear();
  // Written beside the file and renamed over it once complete: a failed save never leaves a picks
  // file that loads as if it were whole.
  ReplacementFile out;
  std::FILE* f = out.create(path) ? out.stream() : nullptr;
  if (!f) return fail("Cannot create text file: " + path, messages);
  // ok carries the first failure through all the loops: nothing more is written after it, and the
  // unfinished replacement is discarded.
  bool ok = true;
  for (const auto& set : sets_) {
    const std::string header = HeaderLine(*set);
    ok = ok && ioFwrite(header.data(), header.size(), f) == header.size();
    // A set without points writes its header alone, and LoadPicks drops such a set.
    for (int i = 0; i < set->Count() && ok; ++i) {
      const TPickLine& line = set->GetLine(i);
      for (int j = 0; j < line.Count() && ok; ++j) {
        char text[96];
        const int n =
            std::snprintf(text, sizeof text, "%11g %11g %d\n", line.Trace(j), line.Time(j), j == 0 ? 0 : 1);
        ok = n > 0 && ioFwrite(text, static_cast<size_t>(n), f) == static_cast<size_t>(n);
      }
    }
    if (!ok) break;
  }
  if (ok)
    ok = out.commit();
  else
    out.discard();
  // A file that could not be written completely is reported like one that could not be created.
  if (!ok) return fail("Cannot create text file: " + path, messages);
  return 0;
}

int TPickSet::LoadPicks(const std::string& path, MessageServices* messages) {
  // The old sets go before the file is opened, so a path that cannot be opened leaves the
  // container empty.
  Clear();
  lastError_.clear();
  std::FILE* f = fopenRegularForReading(path);  // a FIFO or a folder is refused, never waited on
  if (!f) return fail("Cannot open text file: " + path, messages);

  char buffer[2048];
  bool first = true;
  bool bad = false;
  // The set being read stays outside sets_ until it is complete. A bad line therefore loses this
  // set, while those added before it remain.
  std::unique_ptr<TPicks> reading;
  try {
    while (std::fgets(buffer, sizeof buffer, f)) {
      const std::string line(buffer);
      const bool header = line.compare(0, 2, "->") == 0;
      // Requiring a header first also makes sure that reading points to a set before a point line
      // uses it.
      if (first) {
        first = false;
        if (!header) {
          bad = true;
          break;
        }
      }
      if (line.find_first_not_of(" \t\r\n") == std::string::npos) continue;
      if (header) {
        std::string name;
        double width;
        int colour;
        if (!ParseHeaderLine(line, name, width, colour)) {
          bad = true;
          break;
        }
        // A header ends the set before it. AddSet raises an Error beyond kMaxSets, which the
        // handler below turns into bad data.
        if (reading && reading->Count() > 0) AddSet(std::move(reading));
        reading = std::make_unique<TPicks>(this);
        reading->SetName(name);
        reading->SetWidth(width);
        reading->SetColour(colour);
      } else {
        double trace, time;
        int flag;
        // A point line as SavePicks writes it has at least 26 characters: two fields of 11, two
        // blanks, the flag and the line end.
        if (line.size() < 26 || std::sscanf(line.c_str(), "%lg %lg %d", &trace, &time, &flag) != 3) {
          bad = true;
          break;
        }
        // Any other flag continues the last line; in a set that has none yet, AddPoint opens one.
        if (flag == 0) reading->NewLine();
        reading->AddPoint(time, trace);
      }
    }
  } catch (const Error&) {
    // more lines or sets than the containers hold
    bad = true;
  }
  // fgets returns null at the end of the file and on a read error alike; only ferror tells them
  // apart.
  if (!bad && std::ferror(f)) bad = true;
  std::fclose(f);
  if (bad) return fail("Bad data in picks file: " + path, messages);
  // No header follows the last set, so it is added here.
  if (reading && reading->Count() > 0) {
    try {
      AddSet(std::move(reading));
    } catch (const Error&) {
      return fail("Bad data in picks file: " + path, messages);
    }
  }
  return 0;
}

}  // namespace lumbra
