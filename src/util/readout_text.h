#pragma once

#include <cstdint>
#include <string>

namespace lumbra {

// The cursor read-out of status panels 1 to 3: "Trc=<trace number>", "Time=<milliseconds, one
// decimal>" and "Smp=<sample value>".
std::string TraceReadoutText(long long trace);
std::string TimeReadoutText(double seconds);
std::string SampleReadoutText(double value);

// The widest read-outs a file can give, for sizing the panels so that none is cut: the trace
// number one past the last trace (the pointer may stand beyond the section) and the longest time
// (the file's duration), both with a minus sign (the pointer may stand before the first trace or
// above time zero).
struct WidestReadouts {
  std::string trace;
  std::string time;
};
WidestReadouts WidestReadoutTexts(int64_t traceCount, double durationSeconds);

}  // namespace lumbra
