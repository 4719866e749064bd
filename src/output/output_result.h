#pragma once

#include <functional>
#include <utility>
#include <string>

namespace lumbra {

// How an output operation ended, and the message the windows and lumbra-cli show for it.
struct OutputResult {
  enum class Status {
    Finished,  // ran to its end: a status-bar message
    Aborted,   // stopped on request: a warning
    Failed,    // a write or read failed, or the input was wrong: a warning
    Refused,   // nothing was done (a file that cannot be created, a read-only file ...): an alert
  };

  Status status = Status::Finished;
  std::string message;

  bool finished() const { return status == Status::Finished; }
  static OutputResult make(Status status, std::string message) {
    OutputResult r;
    r.status = status;
    r.message = std::move(message);
    return r;
  }
};

// Texts a long operation shows while it runs ("Checking ...", "Updating ..."); may be empty.
using StatusText = std::function<void(const std::string& text)>;

}  // namespace lumbra
