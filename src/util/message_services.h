#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace lumbra {

// The messages every window hands to the main window: the message box (alerts, warnings, the
// wait box and its progress bar), the status bar and the locking of the main window's controls.
// Texts are UTF-8.
class MessageServices {
 public:
  virtual ~MessageServices() = default;

  // Shows the message box with the header "ALERT!" and blocks until it closes.
  virtual void ShowAlert(const std::string& text) = 0;
  // As ShowAlert with the header "WARNING!".
  virtual void ShowWarning(const std::string& text) = 0;
  // Shows the non-blocking wait box; an empty text closes it.
  virtual void ShowWait(const std::string& text) = 0;
  // Puts the text into the status bar.
  virtual void ShowStatus(const std::string& text) = 0;
  // Shows the progress bar of the message box at percent (0 to 100); a value <= 0 hides it.
  virtual void ShowProgress(int percent) = 0;
  // Disables the main window's controls while busy is true.
  virtual void LockControls(bool busy) = 0;
  // Enables or disables every top-level menu.
  virtual void EnableMenus(bool enabled) = 0;
};

// One call made to a MessageServices.
struct MessageCall {
  enum class Kind { Alert, Warning, Wait, Status, Progress, LockControls, EnableMenus };

  Kind kind = Kind::Status;
  std::string text;  // the text of ShowAlert, ShowWarning, ShowWait and ShowStatus
  int value = 0;     // the percent of ShowProgress; 1 or 0 for LockControls and EnableMenus

  friend bool operator==(const MessageCall&, const MessageCall&) = default;
};

// Name of the service a call went to ("ShowAlert", "LockControls", ...).
inline const char* MessageCallName(MessageCall::Kind kind) {
  switch (kind) {
    case MessageCall::Kind::Alert: return "ShowAlert";
    case MessageCall::Kind::Warning: return "ShowWarning";
    case MessageCall::Kind::Wait: return "ShowWait";
    case MessageCall::Kind::Status: return "ShowStatus";
    case MessageCall::Kind::Progress: return "ShowProgress";
    case MessageCall::Kind::LockControls: return "LockControls";
    case MessageCall::Kind::EnableMenus: return "EnableMenus";
  }
  return "?";
}

// One line describing a call, e.g. ShowAlert("Error : bad value") or ShowProgress(40).
inline std::string DescribeMessageCall(const MessageCall& call) {
  std::string line = MessageCallName(call.kind);
  switch (call.kind) {
    case MessageCall::Kind::Progress: line += "(" + std::to_string(call.value) + ")"; break;
    case MessageCall::Kind::LockControls:
    case MessageCall::Kind::EnableMenus: line += call.value ? "(true)" : "(false)"; break;
    default: line += "(\"" + call.text + "\")"; break;
  }
  return line;
}

// Keeps every call in order and shows nothing: installed by the tests (no box ever blocks) and by
// the batch program, which reports the recorded messages itself.
class RecordingMessageServices : public MessageServices {
 public:
  void ShowAlert(const std::string& text) override { add(MessageCall::Kind::Alert, text, 0); }
  void ShowWarning(const std::string& text) override { add(MessageCall::Kind::Warning, text, 0); }
  void ShowWait(const std::string& text) override { add(MessageCall::Kind::Wait, text, 0); }
  void ShowStatus(const std::string& text) override { add(MessageCall::Kind::Status, text, 0); }
  void ShowProgress(int percent) override { add(MessageCall::Kind::Progress, {}, percent); }
  void LockControls(bool busy) override { add(MessageCall::Kind::LockControls, {}, busy ? 1 : 0); }
  void EnableMenus(bool enabled) override { add(MessageCall::Kind::EnableMenus, {}, enabled ? 1 : 0); }

  const std::vector<MessageCall>& calls() const { return calls_; }
  void clear() { calls_.clear(); }

  // The calls of one kind, in order.
  std::vector<MessageCall> callsOf(MessageCall::Kind kind) const {
    std::vector<MessageCall> out;
    for (const MessageCall& c : calls_) {
      if (c.kind == kind) out.push_back(c);
    }
    return out;
  }

  std::size_t count(MessageCall::Kind kind) const { return callsOf(kind).size(); }

  // The text of the last call of a kind; empty when there was none.
  std::string lastText(MessageCall::Kind kind) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
      if (it->kind == kind) return it->text;
    }
    return {};
  }

  // Every call as one line (see DescribeMessageCall), in order.
  std::vector<std::string> describe() const {
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const MessageCall& c : calls_) out.push_back(DescribeMessageCall(c));
    return out;
  }

 private:
  void add(MessageCall::Kind kind, std::string text, int value) {
    calls_.push_back(MessageCall{kind, std::move(text), value});
  }

  std::vector<MessageCall> calls_;
};

}  // namespace lumbra
