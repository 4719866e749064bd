#pragma once

#include <functional>

namespace lumbra {

class MessageServices;
class SeisFile;
class SeisHdrDescr;

// What the header, trace and spectrum panels ask of the window they live in. Every function may be
// left empty (no file, not read-only, no current trace).
struct HeaderPanelContext {
  // The open file object; null when no file is open (also while a failed open left one behind).
  std::function<SeisFile*()> file;
  // The header catalogue of the shown file object (there is one before any file opens); left
  // empty, the panels take the catalogue of the file above.
  std::function<SeisHdrDescr*()> catalogue;
  // The file could only be opened for reading: the editors stay read-only.
  std::function<bool()> readOnly;
  // The view's current trace: a 1-based display number, below 1 when none.
  std::function<int()> currentTrace;
  // Alerts and status texts.
  MessageServices* services = nullptr;

  SeisFile* File() const { return file ? file() : nullptr; }
  bool ReadOnly() const { return readOnly && readOnly(); }
  int CurrentTrace() const { return currentTrace ? currentTrace() : -1; }
};

}  // namespace lumbra
