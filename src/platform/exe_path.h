// Where the running executable lies.
#pragma once

#include <string>

namespace vivivav {

// Full path of the running executable (UTF-8); empty when the platform cannot tell.
std::string ExecutablePath();
// Its directory.
std::string ExecutableDirectory();

// The directory of the program the user runs, where a portable install keeps what lies beside
// it: the executable's own, except in the window's program of a build that installs it apart,
// where it is that of the vivivav that starts it (CommandDirectoryFrom).
std::string CommandDirectory();

// For a program that the command `commandName` starts from `commandPlace` (a path relative to
// `ownDirectory` that leads back to the command's directory): that directory when the command
// lies there and not beside the program itself (as in a build tree), else `ownDirectory`.
std::string CommandDirectoryFrom(const std::string& ownDirectory, const std::string& commandPlace,
                                 const std::string& commandName);

}  // namespace vivivav
