/*
 * Holds the table of batch commands and splits a command's arguments into options and positional
 * arguments. Commands enter the table through static registration objects and are then looked up
 * by name or listed in sorted order. A command builds a CliArgs from its raw arguments and its own
 * option names, then passes the option texts to the number parsers. Bad input anywhere on that
 * path is thrown as a UsageError.
 */
#include "cli/cli_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace lumbra::cli {

// A function-local static is built on first use, so registrations in other source files find a
// constructed vector whatever order their static objects are initialized in.
static std::vector<CliCommand>& registry() {
  static std::vector<CliCommand> commands;
  return commands;
}

void CliRegistry::add(const CliCommand& command) { registry().push_back(command); }

// The pointer leads into the registry's vector, so a later add may invalidate it. With equal names
// the first one registered wins.
const CliCommand* CliRegistry::find(const std::string& name) {
  for (const auto& c : registry())
    if (c.name == name) return &c;
  return nullptr;
}

std::vector<CliCommand> CliRegistry::all() {
  // Sorting works on a copy, which leaves the registry's order and pointers obtained from find
  // untouched.
  auto list = registry();
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return list;
}

CliArgs::CliArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
                 const std::vector<std::string>& flags) {
  auto known = [](const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  };
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnded) {
      positional_.push_back(a);
    } else if (a == "--") {
      // The options end here: what follows is positional even when it begins with a dash.
      optionsEnded = true;
    } else if (a.size() > 2 && a.rfind("--", 0) == 0) {
      std::string name = a;
      std::optional<std::string> inlineValue;
      // Only the first '=' separates name and value: "--set=5=1" is option --set with value "5=1".
      if (auto eq = a.find('='); eq != std::string::npos) {
        name = a.substr(0, eq);
        inlineValue = a.substr(eq + 1);
      }
      if (known(valueOptions, name)) {
        if (inlineValue) {
          options_[name].push_back(*inlineValue);
        } else {
          if (i + 1 >= args.size()) throw UsageError{"option " + name + " needs a value"};
          // The next argument is taken as the value whatever it looks like, so "--noise -1"
          // reaches the range check instead of failing as an option.
          options_[name].push_back(args[++i]);
        }
      } else if (known(flags, name) && !inlineValue) {
        // The empty entry makes has() true for a flag. A flag written with "=value" misses this
        // branch and is refused as unknown.
        options_[name].push_back("");
      } else {
        throw UsageError{"unknown option " + a};
      }
    } else if (a == "-o" && known(valueOptions, "-o")) {
      if (i + 1 >= args.size()) throw UsageError{"option -o needs a value"};
      options_["-o"].push_back(args[++i]);
    } else {
      // Other texts with a single dash, such as "-" or "-5", land here as positional arguments.
      positional_.push_back(a);
    }
  }
}

bool CliArgs::has(const std::string& option) const { return options_.count(option) != 0; }

std::optional<std::string> CliArgs::value(const std::string& option) const {
  auto it = options_.find(option);
  if (it == options_.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::vector<std::string> CliArgs::values(const std::string& option) const {
  auto it = options_.find(option);
  return it == options_.end() ? std::vector<std::string>{} : it->second;
}

// The reference points into this object, so the CliArgs must outlive its use.
const std::string& CliArgs::require(size_t i, const std::string& what) const {
  if (i >= positional_.size()) throw UsageError{"missing " + what};
  return positional_[i];
}

long long parseInt64Option(const std::string& option, const std::string& text) {
  // strtoll sets errno on overflow but does not clear it, so an old error would otherwise be taken
  // for a bad number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // The end pointer catches trailing text such as "12x". Empty text needs its own test, since
  // there the end already stands on the terminating zero.
  if (text.empty() || errno != 0 || *end != '\0')
    throw UsageError{"option " + option + ": bad integer: " + text};
  return v;
}

int parseIntOption(const std::string& option, const std::string& text) {
  const long long v = parseInt64Option(option, text);
  // Checked in 64 bits before narrowing, so 3000000000 is reported as out of range instead of
  // wrapping.
  if (v < -2147483647LL - 1 || v > 2147483647LL)
    throw UsageError{"option " + option + ": value out of range: " + text};
  return static_cast<int>(v);
}

double parseDoubleOption(const std::string& option, const std::string& text) {
  errno = 0;
  char* end = nullptr;
  // strtod also accepts "inf" and "nan", so a caller that needs a finite number has to check for
  // it.
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || errno != 0 || *end != '\0')
    throw UsageError{"option " + option + ": bad number: " + text};
  return v;
}

}  // namespace lumbra::cli
