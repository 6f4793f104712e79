// One line about each command of the command table, for completion lists.
#pragma once

#include <string>
#include <string_view>

namespace vivivav::lsp {

// What the command does, in English or Japanese; empty for a text the table does not hold.
std::string CommandHelp(std::string_view command, bool english);

}  // namespace vivivav::lsp
