#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumbra::cli {

// Exit codes shared by every command.
enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitRecovery = 3 };

// Thrown by argument parsing; main prints the message as one line and exits with kExitUsage.
struct UsageError {
  std::string message;
};

// One batch command. Each command lives in its own file and registers itself with a static
// CliRegistration, so adding a command never touches main.
struct CliCommand {
  std::string name;
  std::string usage;    // e.g. "trace FILE N"
  std::string summary;  // one line for --help
  int (*run)(const std::vector<std::string>& args) = nullptr;
};

class CliRegistry {
 public:
  static void add(const CliCommand& command);
  static const CliCommand* find(const std::string& name);
  static std::vector<CliCommand> all();  // sorted by name
};

struct CliRegistration {
  explicit CliRegistration(const CliCommand& command) { CliRegistry::add(command); }
};

// Options of one command. `valueOptions` take a value ("--dpi 300" or "--dpi=300"), flags do not;
// repeatable options may be given more than once. Anything else starting with "--" is a usage error.
// "--" ends the options: every argument after it is positional, so that an expression or a file
// name may begin with a dash.
class CliArgs {
 public:
  CliArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
          const std::vector<std::string>& flags);

  bool has(const std::string& option) const;
  std::optional<std::string> value(const std::string& option) const;  // the last one given
  std::vector<std::string> values(const std::string& option) const;   // all, in order
  const std::vector<std::string>& positional() const { return positional_; }

  // Positional argument i, or a usage error naming what is missing.
  const std::string& require(size_t i, const std::string& what) const;

 private:
  std::map<std::string, std::vector<std::string>> options_;
  std::vector<std::string> positional_;
};

// Number parsing for option values; a malformed value is a usage error naming the option.
int parseIntOption(const std::string& option, const std::string& text);
long long parseInt64Option(const std::string& option, const std::string& text);
double parseDoubleOption(const std::string& option, const std::string& text);

}  // namespace lumbra::cli
