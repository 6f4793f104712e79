// Key markers ("@_" with a note letter and a sign) turned into plain accidentals.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vivivav {

// The remembered sign ('+', '-' or 0 for none) of each note letter c, d, e, f, g, a, b; one per
// track walk.
struct AccidentalMemory {
  std::array<char, 7> sign{};
  void Clear() { sign.fill(0); }
};

// Records the markers of `text` in `memory`, removes them, writes the remembered signs after the
// note letters and collapses doubled signs.
std::string RewriteAccidentals(AccidentalMemory& memory, std::string_view line);
// The same without a string of its own: the result is `line` itself when nothing changes,
// otherwise a view into `room`, valid until `room` is used again. `room` keeps its memory from
// line to line.
std::string_view RewriteAccidentals(AccidentalMemory& memory, std::string_view line, std::string& room);

}  // namespace vivivav
