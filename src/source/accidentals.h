// Key markers ("@_" with a note letter and a sign) turned into plain accidentals.
#pragma once

#include <array>
#include <string>

namespace vivivav {

// The remembered sign ("", "+" or "-") of each note letter c, d, e, f, g, a, b; one per track walk.
struct AccidentalMemory {
  std::array<std::string, 7> m;
  void Clear() { m.fill(std::string()); }
};

// Records the markers of `text` in `memory`, removes them, writes the remembered signs after the
// note letters and collapses doubled signs.
std::string RewriteAccidentals(AccidentalMemory& memory, std::string text);

}  // namespace vivivav
