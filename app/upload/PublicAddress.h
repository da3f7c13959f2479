#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The bytes as a URI path segment (RFC 3986): the unreserved characters A-Z a-z 0-9 - . _ ~
// as they are, every other byte as %XX (upper-case hex).
std::string PercentEncodeSegment(std::string_view bytes);

// The public address of a stored file, the one place it is built: the account's prefix exactly
// as the user wrote it, then the stored name (UTF-8). With `encode`, the name is percent-encoded
// from `serverBytes`, the bytes the server stored it under (UTF-8, or Shift-JIS where the server
// did not speak UTF-8), so the address reaches that file when pasted.
std::string PublicAddress(const std::string& prefix, const std::string& storedName, bool encode,
                          const std::string& serverBytes);

} // namespace velmora
