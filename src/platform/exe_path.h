// Where the running executable lies.
#pragma once

#include <string>

namespace vivivav {

// Full path of the running executable (UTF-8); empty when the platform cannot tell.
std::string ExecutablePath();
// Its directory.
std::string ExecutableDirectory();

}  // namespace vivivav
