#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora {

// A file that several processes append to, kept short now and then by rewriting it whole.
//
// Appends bytes to the end of the file at path in one write, creating the file readable and
// writable by its owner alone when it is missing. The file is held exclusively against every
// other caller meanwhile, so appends never interleave and no append is lost to a rewrite. Still
// holding it, shorten is given the whole content; when it returns a text, the file is replaced
// by that text atomically. A folder, a FIFO or a device in the file's place is refused without
// waiting on it; a hold that does not come within a few seconds gives up. False with ec set
// when the bytes were not appended or the rewrite failed.
bool AppendShared(const std::string& path, std::string_view bytes,
                  const std::function<std::optional<std::string>(const std::string& content)>& shorten,
                  std::error_code& ec);

} // namespace velmora
