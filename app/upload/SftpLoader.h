#pragma once

#include <memory>
#include <string>

namespace velmora {

class SftpTransport;

// A new SFTP client from the SFTP module, loaded on first use from the program's own folder (the
// build folder, a portable copy) or, for an installed copy, ../lib/velmora/modules/ beside it.
// Code is never loaded from anywhere else. Throws Error naming the file when it cannot be loaded.
std::unique_ptr<SftpTransport> LoadSftpTransport();

// The places looked at, in order, for a program in programDir (which ends in "/").
std::string SftpModuleBeside(const std::string& programDir);
std::string SftpModuleInstalled(const std::string& programDir);

} // namespace velmora
