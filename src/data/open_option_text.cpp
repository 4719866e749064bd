#include "data/open_option_text.h"

#include <charconv>
#include <system_error>

#include "util/text_util.h"

namespace lumbra {

std::optional<IbmWordOrder> ibmWordOrderFromName(const std::string& name) {
  if (name == "auto") return IbmWordOrder::Detect;
  if (name == "msb") return IbmWordOrder::MostSignificantFirst;
  if (name == "lsb") return IbmWordOrder::FileOrder;
  return std::nullopt;
}

const char* ibmWordOrderName(IbmWordOrder order) {
  switch (order) {
    case IbmWordOrder::MostSignificantFirst: return "msb";
    case IbmWordOrder::FileOrder: return "lsb";
    case IbmWordOrder::Detect: break;
  }
  return "auto";
}

bool suIntervalMsAllowed(double ms) { return ms >= 0.001 && ms <= 65.535; }

std::string parseSuIntervalMs(const std::string& text, double& ms) {
  const std::string trimmed = trimText(text);
  // from_chars reads the C locale's decimal numbers only ("0x10" stops at the x, "inf" and "nan"
  // are refused by the range check), whatever the process locale.
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  if (begin != end && *begin == '+') ++begin;
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (trimmed.empty() || error != std::errc() || stop != end) return "bad number: " + text;
  if (!suIntervalMsAllowed(value)) return "must lie in 0.001 .. 65.535 ms";
  ms = value;
  return {};
}

}  // namespace lumbra
