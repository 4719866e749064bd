#pragma once

#include <optional>
#include <string>

#include "data/segy_file.h"

namespace lumbra {

// The open options as the user gives them, in lumbra-cli and in the main window, and as the
// settings keep them.

// "auto", "msb" or "lsb" (Detect, MostSignificantFirst, FileOrder); nothing for any other text.
std::optional<IbmWordOrder> ibmWordOrderFromName(const std::string& name);
const char* ibmWordOrderName(IbmWordOrder order);

// The sample interval for SU files whose traces give none, in milliseconds: a number (blanks
// around it allowed, nothing else) from 0.001 to 65.535 (1 to 65535 microseconds). Returns the
// reason it is refused ("bad number: TEXT" or "must lie in 0.001 .. 65.535 ms"), or an empty
// string and the value in ms.
std::string parseSuIntervalMs(const std::string& text, double& ms);
// Whether ms lies in that range.
bool suIntervalMsAllowed(double ms);

}  // namespace lumbra
