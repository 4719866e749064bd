/*
 * Tells web addresses from local paths and takes the confidential parts out of them before they
 * are shown or stored. The functions share split, which finds the authority and the end of the
 * path by position in the text, without decoding or checking anything. It relies on the scheme
 * test having passed, so each caller asks isRemoteAddress first and hands other text back or
 * answers false.
 */
#include "remote/remote_address.h"

#include <cctype>

namespace lumbra {

namespace {

// Only text is lowered, so prefix must be given in lower case.
bool startsWithNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// Where the authority starts (after "scheme://") and ends (at the first '/', '?' or '#').
struct Parts {
  size_t authorityStart = 0;
  size_t authorityEnd = 0;
  size_t pathEnd = 0;  // the first '?' or '#' after the authority, else the end
};

Parts split(const std::string& address) {
  Parts p;
  p.authorityStart = address.find("://") + 3;
  p.authorityEnd = address.find_first_of("/?#", p.authorityStart);
  if (p.authorityEnd == std::string::npos) p.authorityEnd = address.size();
  p.pathEnd = address.find_first_of("?#", p.authorityEnd);
  if (p.pathEnd == std::string::npos) p.pathEnd = address.size();
  return p;
}

}  // namespace

bool isRemoteAddress(const std::string& text) {
  return startsWithNoCase(text, "http://") || startsWithNoCase(text, "https://");
}

std::string addressWithoutCredentials(const std::string& address) {
  if (!isRemoteAddress(address)) return address;
  const Parts p = split(address);
  // The user information ends at the last '@' of the authority (a password may hold an '@'
  // written plainly by a careless hand).
  const size_t at = address.rfind('@', p.authorityEnd == 0 ? 0 : p.authorityEnd - 1);
  const size_t hostStart = at != std::string::npos && at >= p.authorityStart ? at + 1 : p.authorityStart;
  return address.substr(0, p.authorityStart) + address.substr(hostStart, p.pathEnd - hostStart);
}

bool addressHasCredentials(const std::string& address) {
  return isRemoteAddress(address) && addressWithoutCredentials(address) != address;
}

std::string scrubCredentials(const std::string& text, const std::string& address) {
  if (!isRemoteAddress(address)) return text;
  const Parts p = split(address);
  const size_t at = address.rfind('@', p.authorityEnd == 0 ? 0 : p.authorityEnd - 1);
  std::string secrets[2];
  if (at != std::string::npos && at >= p.authorityStart)
    secrets[0] = address.substr(p.authorityStart, at - p.authorityStart);
  if (p.pathEnd < address.size()) secrets[1] = address.substr(p.pathEnd + 1);
  std::string out = text;
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    // Stepping over the three dots just written keeps a secret that itself consists of dots from
    // matching its own replacement for ever.
    for (size_t i = 0; (i = out.find(secret, i)) != std::string::npos; i += 3)
      out.replace(i, secret.size(), "...");
  }
  return out;
}

std::string remoteFileName(const std::string& address) {
  const std::string clean = addressWithoutCredentials(address);
  if (!isRemoteAddress(clean)) return clean;
  const Parts p = split(clean);
  std::string path = clean.substr(p.authorityEnd);
  while (!path.empty() && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? clean.substr(p.authorityStart, p.authorityEnd - p.authorityStart) : name;
}

}  // namespace lumbra
