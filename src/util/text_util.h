#pragma once

#include <string>

namespace lumbra {

// Numbers as the user types them: leading white space is skipped, the longest number at the start
// is taken and anything after it is ignored. The decimal separator is always '.', whatever the
// process locale. When no number can be read (or an integer does not fit an int) they raise
// lumbra::Error with "bad floating point number: " or "bad integer: " followed by the text.
double parseReal(const std::string& text);
int parseInt(const std::string& text);

// printf-style formatting into a string (always with '.' as the decimal separator); an empty or
// null format gives an empty string.
std::string formatInt(const char* fmt, int value);
std::string formatInt64(const char* fmt, long long value);
std::string formatText(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Turns tabs, line feeds and carriage returns into blanks, then removes leading and trailing
// blanks (in place for the zero-terminated form).
void trimText(char* text);
std::string trimText(const std::string& text);

// Creates a new, empty file readable and writable only by the user in the temporary folder
// ($TMPDIR, else /tmp) whose name begins with "lumvist", and returns its full name. Every call
// gives a name not given before by this process. Returns an empty string when no file can be
// created.
std::string tempFileName();

// Nearest int, halves away from zero; saturates at the int range, NaN gives 0.
int roundHalfAway(double x);

}  // namespace lumbra
