// A named text macro of a "$" line.
#pragma once

#include <cstdint>
#include <string>

namespace vivivav {

struct clsMacro {
  std::string str;        // the name, with its leading "$"
  std::string MacroText;  // the replacement
  // Where MacroText starts: the loaded line of the definition and its column there.
  uint32_t source = static_cast<uint32_t>(-1);
  uint32_t column = 0;
};

}  // namespace vivivav
