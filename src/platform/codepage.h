// Conversion between UTF-8 and CP932 (the Japanese ANSI code page).
#pragma once

#include <string>
#include <string_view>

namespace vivivav {

// False when a byte sequence is no CP932 character; `badOffset` then tells where.
bool Cp932ToUtf8(std::string_view cp932, std::string& utf8, size_t& badOffset);
// False when a character has no CP932 form; `badOffset` is its byte offset in the UTF-8 text.
bool Utf8ToCp932(std::string_view utf8, std::string& cp932, size_t& badOffset);

}  // namespace vivivav
