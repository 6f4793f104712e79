// Text macros of "$" lines: one-letter macros (kept for the program run) and named macros.
#pragma once

#include <string>

namespace vivivav {

class Conversion;

// An expanded line longer than this is refused: macros whose texts use each other double a line
// at every step and would otherwise exhaust the memory.
inline constexpr size_t kMaxExpandedLine = 1000000;

// Takes one line whose first character is "$" into conv.session.LetterMacros or conv.NamedMacros.
void ReadMacroLine(Conversion& conv, const std::string& line);

// Every named macro in order of definition, each replaced once over the whole text.
std::string ExpandNamedMacros(Conversion& conv, const std::string& text);
// The same in place; a line that would grow too long is reported and left as it was.
void ExpandNamedMacrosIn(Conversion& conv, std::string& text);

// One-letter upper-case macros, leaving the guard tokens whole.
std::string ExpandLetterMacros(Conversion& conv, const std::string& text);
// The same in place; a line that would grow too long is reported and left as it was.
void ExpandLetterMacrosIn(Conversion& conv, std::string& text);

}  // namespace vivivav
