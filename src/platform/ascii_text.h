// Plain text replacement and ASCII letter case, for the platform and every layer above it.
#pragma once

#include <string>
#include <string_view>

namespace vivivav {

// Replaces every occurrence left to right; the inserted text is never searched again.
std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement);
// The same in place; the text is left untouched when `search` does not occur in it.
void ReplaceAllIn(std::string& text, std::string_view search, std::string_view replacement);

std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);
inline bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace vivivav
