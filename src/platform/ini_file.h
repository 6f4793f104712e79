// A small INI reader and writer: sections and keys matched without regard to letter case,
// one key per line, other lines kept as they are.
#pragma once

#include <optional>
#include <string>

namespace vivivav {

// The value of `key` in `section`, with blanks around it removed; nullopt when the file,
// the section or the key is missing.
std::optional<std::string> IniRead(const std::string& path, const std::string& section, const std::string& key);

// Stores `value` (line breaks become blanks, so a value can never start another key),
// replacing the key's value in place or adding the key or the section; the file is
// rewritten whole. False with `error` when the file could not be read or written.
bool IniWrite(const std::string& path, const std::string& section, const std::string& key, const std::string& value,
              std::string& error);

}  // namespace vivivav
