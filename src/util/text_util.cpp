/*
 * Reads and formats numbers independently of the process locale, trims text, creates temporary
 * files and rounds to int. The formatting functions all end in formatList, which switches the
 * calling thread to the "C" locale while vsnprintf runs; parseReal passes that locale to strtod_l
 * directly, and parseInt reads the digits itself. Unreadable numbers raise Error, while a failed
 * format or file creation gives an empty string.
 */
#include "util/text_util.h"

#include <locale.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/error.h"

namespace lumbra {

namespace {

// The "C" locale: numbers are read and written with '.' whatever the process locale says (a
// desktop toolkit may set the user's locale at start-up).
locale_t cLocale() {
  // Created once, on the first call, and kept for the rest of the process. It is null if newlocale
  // fails, and callers then work in the current locale.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Switches the calling thread to the "C" locale for the lifetime of the object.
class CLocaleScope {
 public:
  // uselocale affects only this thread and returns the locale to restore; a null previous_ means
  // nothing was switched.
  CLocaleScope() : previous_(cLocale() != nullptr ? uselocale(cLocale()) : nullptr) {}
  ~CLocaleScope() {
    if (previous_ != nullptr) uselocale(previous_);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_;
};

std::string formatList(const char* fmt, va_list args) {
  if (fmt == nullptr || *fmt == 0) return {};
  CLocaleScope cScope;
  char small[256];
  va_list first;
  // vsnprintf uses up the list it is given, so the first pass works on a copy and args stays
  // usable for a second.
  va_copy(first, args);
  const int length = std::vsnprintf(small, sizeof small, fmt, first);
  va_end(first);
  if (length < 0) return {};
  // Up to 255 characters fit beside the terminating zero; a longer text is formatted again at its
  // exact length.
  if (static_cast<size_t>(length) < sizeof small) return std::string(small, static_cast<size_t>(length));
  std::string out(static_cast<size_t>(length), '\0');
  std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  return out;
}

std::string formatArgs(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = formatList(fmt, args);
  va_end(args);
  return out;
}

bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

double parseReal(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = cLocale() != nullptr ? strtod_l(begin, &end, cLocale()) : std::strtod(begin, &end);
  // No character was consumed, so there was no number: "abc" raises, while "12abc" gives 12.
  if (end == begin) throw Error("bad floating point number: " + text);
  return value;
}

int parseInt(const std::string& text) {
  const char* p = text.c_str();
  while (isCSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') throw Error("bad integer: " + text);
  // The negative limit is one larger, 2147483648, so INT_MIN can be read. Testing after each digit
  // keeps value far inside long long, however many digits follow.
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > limit) throw Error("bad integer: " + text);
  }
  return static_cast<int>(negative ? -value : value);
}

std::string formatInt(const char* fmt, int value) { return formatArgs(fmt, value); }

std::string formatInt64(const char* fmt, long long value) { return formatArgs(fmt, value); }

std::string formatText(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = formatList(fmt, args);
  va_end(args);
  return out;
}

void trimText(char* text) {
  if (text == nullptr) return;
  size_t length = 0;
  for (; text[length] != 0; ++length) {
    if (text[length] == '\t' || text[length] == '\n' || text[length] == '\r') text[length] = ' ';
  }
  size_t first = 0;
  while (first < length && text[first] == ' ') ++first;
  size_t last = length;
  while (last > first && text[last - 1] == ' ') --last;
  // Source and target overlap when leading blanks are dropped, hence memmove: " a b " moves down
  // by one and ends after three characters.
  std::memmove(text, text + first, last - first);
  text[last - first] = 0;
}

std::string trimText(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const size_t last = out.find_last_not_of(' ');
  return out.substr(first, last - first + 1);
}

std::string tempFileName() {
  // The process id and a counter keep names apart even after an earlier file has been removed;
  // mkstemp adds random letters, creates the file exclusively and with mode 0600.
  static std::atomic<unsigned long> counter{0};
  std::vector<std::string> folders;
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != 0) folders.emplace_back(tmp);
  folders.emplace_back("/tmp");
  // /tmp is also tried when no file can be created in $TMPDIR. Trailing slashes are cut so that
  // exactly one separates folder and name; "/" itself stays.
  for (std::string folder : folders) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder != "/") folder += '/';
    const std::string pattern = folder + "lumvist" + std::to_string(static_cast<long>(getpid())) + "_" +
                                std::to_string(++counter) + "_XXXXXX";
    // mkstemp writes the chosen letters over the X's, so it needs a writable, zero-terminated
    // buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    const int fd = mkstemp(name.data());
    if (fd >= 0) {
      // Only the name is returned; the empty file stays on disk and keeps the name taken.
      close(fd);
      return std::string(name.data());
    }
  }
  return {};
}

int roundHalfAway(double x) {
  if (std::isnan(x)) return 0;
  const double r = std::round(x);  // halves away from zero, exact for every double
  // Converting a double outside the int range is undefined, so large values and infinities are
  // caught before the cast.
  if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(r);
}

}  // namespace lumbra
