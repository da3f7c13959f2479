#pragma once

#include <functional>
#include <string>

namespace velmora::test {

// Runs `body` in a child process that mounts a fresh tmpfs of `options` ("size=256k",
// "nr_inodes=16") on `folder`, in a mount namespace of its own: the mount is gone when the child
// ends, whatever happens to it. `body` returns an empty text on success, else what went wrong.
// Returns the body's text, or a text starting with "unavailable: " when no such mount could be
// made here (no privilege for namespaces).
std::string InSmallDisk(const std::string& folder, const std::string& options,
                        const std::function<std::string()>& body);

// Fills the file system of `folder` until it reports no space: file data, or file entries.
void FillData(const std::string& folder);
void FillEntries(const std::string& folder);

} // namespace velmora::test
