// A small INI reader and writer: sections and keys matched without regard to letter case,
// one key per line, other lines kept as they are.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/text_file.h"

namespace vivivav {

// A settings file holds a few hundred bytes; anything far larger is no settings file.
constexpr unsigned long long kMaxIniFileBytes = 1ull << 20;

// One line of an INI file as it was read.
struct IniLine {
  std::string text;
  std::string section;  // lower-cased name when the line is a section header
  std::string key;      // lower-cased key when the line is a key line
  bool isSection = false;
  bool isKey = false;
};

// A key's value with blanks around it removed, and its line in the file (from 1).
struct IniValue {
  std::string value;
  size_t line = 0;
};

// One read of an INI file. A missing file reads as empty; one that cannot be read (not a
// regular file, no permission, neither UTF-8 nor CP932, larger than kMaxIniFileBytes) has
// `error` set and no lines.
struct IniDocument {
  bool exists = false;
  std::string error;
  std::vector<IniLine> lines;
  Encoding encoding = Encoding::Ascii;

  bool readable() const { return error.empty(); }
  std::optional<IniValue> Find(const std::string& section, const std::string& key) const;
};

IniDocument IniLoad(const std::string& path);

// The value of `key` in `section`, with blanks around it removed; nullopt when the file,
// the section or the key is missing, or the file cannot be read.
std::optional<std::string> IniRead(const std::string& path, const std::string& section, const std::string& key);

// Stores `value` (line breaks become blanks, so a value can never start another key),
// replacing the key's value in place or adding the key or the section; the file is
// rewritten whole. False with `error` when the file could not be read or written.
bool IniWrite(const std::string& path, const std::string& section, const std::string& key, const std::string& value,
              std::string& error);

}  // namespace vivivav
