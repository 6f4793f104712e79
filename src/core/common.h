// Small string, number and collection routines shared by every stage (with the platform's
// ASCII text helpers).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii_text.h"

namespace vivivav {

using TextList = std::vector<std::string>;

// Appends the pieces of `text` cut at every `separator` (never empty) to `list`.
// An empty text appends nothing; a separator at the very end gives no empty last piece.
void SplitToList(std::string_view text, std::string_view separator, TextList& list);
TextList SplitToList(std::string_view text, std::string_view separator);

inline int16_t MaxOf(int16_t a, int16_t b) { return b < a ? a : b; }
inline int16_t MinOf(int16_t a, int16_t b) { return a < b ? a : b; }

// Leading-number parse: blanks, tabs and line feeds are skipped anywhere; sign, digits with
// one decimal point, optional exponent; "&H"/"&O" read hexadecimal/octal. No number gives 0.
double LeadingNumber(std::string_view text);

// Nearest integer with halves to even (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double x);

struct Int16Overflow : std::overflow_error {
  explicit Int16Overflow(const std::string& what) : std::overflow_error(what) {}
};

// Round half to even into 16 bits; nullopt outside the range (or NaN).
std::optional<int16_t> TryRoundToInt16(double x);
// Round half to even into 16 bits; throws Int16Overflow outside the range.
int16_t RoundToInt16(double x);
// Same into 32 bits.
std::optional<int32_t> TryRoundToInt32(double x);

// Leading and trailing space characters removed (tabs are not blanks here).
std::string TrimBlanks(std::string_view text);
// Inline, as it is asked in the inner loops of every stage: most texts asked about are a command
// or a note of a few characters, compared in place rather than by setting up a search.
inline bool Contains(std::string_view text, std::string_view part) {
  if (text.size() > 16) return text.find(part) != std::string_view::npos;
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < part.size() && text[i + k] == part[k]) ++k;
    if (k == part.size()) return true;
  }
  return false;
}
// Inline too, so that a literal prefix is compared in place.
inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Character-counting helpers: text is UTF-8 and rules that count characters count code points.
// The first `count` code points of `text`.
std::string Utf8Prefix(std::string_view text, size_t count);
// The text from code point number `first` (1-based) to the end; empty when beyond the end.
std::string Utf8From(std::string_view text, size_t first);
// Code point number `n` (1-based) as its UTF-8 bytes; empty when beyond the end.
std::string Utf8CharAt(std::string_view text, size_t n);
size_t Utf8Length(std::string_view text);

// Decimal text of an integer, "-" for negatives.
std::string Dec(int64_t value);

}  // namespace vivivav
