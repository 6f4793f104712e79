// A terminal emulator to run the batch in, so that the user sees what it prints while it runs.
#pragma once

#include <string>
#include <vector>

namespace vivivav {

// The words that start a terminal which runs the words after them and stays until they end
// (so that it can be waited for); empty when none is found on PATH.
std::vector<std::string> FindTerminalLauncher();

}  // namespace vivivav
