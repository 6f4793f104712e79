// Text macros of "$" lines: one-letter macros (kept for the program run) and named macros.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vivivav {

class Conversion;

// An expanded line longer than this is refused: macros whose texts use each other double a line
// at every step and would otherwise exhaust the memory.
inline constexpr size_t kMaxExpandedLine = 1000000;

// Takes one line whose first character is "$" into conv.session.LetterMacros or conv.NamedMacros.
void ReadMacroLine(Conversion& conv, const std::string& line);

// The macro a "$" line defines, as ReadMacroLine takes it: an upper-case letter ("A"), a name with
// its "$" ("$bass"), or empty when the line defines none.
std::string MacroNameOf(const std::string& line);

// The macros of a conversion as the expansion of many lines needs them, looked up once: the
// letters that have a text, and whether every name starts with "$". Valid while no macro line
// is read.
struct MacroLookup {
  explicit MacroLookup(const Conversion& conv);
  bool IsMacroLetter(char c) const;
  // Whether the text holds a letter with a macro; without one, expansion gives the text itself.
  bool HasMacroLetter(std::string_view text) const;
  // False when neither expansion can change the line or find it too long.
  bool MayChange(std::string_view line) const;

  std::array<char, 26> letters{};  // A to Z
  size_t letterCount = 0;
  uint32_t letterMask = 0;
  bool namesStartWithDollar = true;
  bool anyNamedMacro = false;
  // Whether some guard token holds a letter that has a macro; without one the guards keep nothing
  // from the expansion.
  bool guardsHoldMacroLetter = false;
};

// Every named macro in order of definition, each replaced once over the whole text.
std::string ExpandNamedMacros(Conversion& conv, const std::string& text);
// The same in place; a line that would grow too long is reported and left as it was.
void ExpandNamedMacrosIn(Conversion& conv, const MacroLookup& lookup, std::string& text);

// One-letter upper-case macros, leaving the guard tokens whole.
std::string ExpandLetterMacros(Conversion& conv, const std::string& text);
// The same in place; a line that would grow too long is reported and left as it was.
void ExpandLetterMacrosIn(Conversion& conv, const MacroLookup& lookup, std::string& text);

// Where one byte of an expanded line came from, to find where its text stands in the files.
struct ByteOrigin {
  uint32_t line = 0;    // a loaded line (SourceMap index), or kLetterMacroLine plus the letter's 0 to 25
  uint32_t column = 0;  // its column there, from 1; for a letter macro, from the start of its text
  uint32_t use = 0;     // the macro use it came through: 1 + its index in TracedLine::uses; 0 none
};
inline constexpr uint32_t kLetterMacroLine = 0xFFFFFF00u;

// One macro use: where its name stood and which macro it was.
struct MacroUse {
  ByteOrigin at;
  std::string macro;
};

// A line whose every byte carries its origin.
struct TracedLine {
  std::string text;
  std::vector<ByteOrigin> origin;
  std::vector<MacroUse> uses;
};

// The origins of a text as written from `column` of loaded line `source`, character by character.
std::vector<ByteOrigin> TextOrigins(std::string_view text, uint32_t source, uint32_t column);

// ExpandNamedMacrosIn and ExpandLetterMacrosIn again on a traced line: the same text, each byte
// with its origin. Run only to place a message, so they keep to the plain way of doing it.
void TraceNamedMacros(const Conversion& conv, TracedLine& line);
void TraceLetterMacros(const Conversion& conv, const MacroLookup& lookup, TracedLine& line);

}  // namespace vivivav
