// A named text macro of a "$" line.
#pragma once

#include <string>

namespace vivivav {

struct clsMacro {
  std::string str;        // the name, with its leading "$"
  std::string MacroText;  // the replacement
};

}  // namespace vivivav
