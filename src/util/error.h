#pragma once

#include <stdexcept>
#include <string>

namespace lumbra {

// The one general error of the program: it carries exactly the message text that callers show.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
  explicit Error(const char* message) : std::runtime_error(message) {}
};

}  // namespace lumbra
