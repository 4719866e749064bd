#pragma once

#include <string>

namespace lumbra {

// Whether text names a file on a web server: it starts with http:// or https:// (any letter case).
bool isRemoteAddress(const std::string& text);

// The address as it may be shown, stored in the settings or the recent-files list, or written to
// a log: without the user name and password of its authority and without its query and fragment
// (where pre-signed object-store addresses carry their signature, credential and expiry). Other
// text is returned unchanged.
std::string addressWithoutCredentials(const std::string& address);

// Whether the address carries a user name, a password or a query: opening it again from its
// credential-free form may then be refused by the server.
bool addressHasCredentials(const std::string& address);

// text with every occurrence of the address's user information (name and password) and of its
// query and fragment replaced by "...": for texts of other libraries that may quote the address.
std::string scrubCredentials(const std::string& text, const std::string& address);

// The last part of the address's path (the file name shown in captions); the host when the path
// is empty.
std::string remoteFileName(const std::string& address);

}  // namespace lumbra
