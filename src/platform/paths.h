// File paths between UTF-8 text (as the core holds it) and the platform's path type.
#pragma once

#include <filesystem>
#include <string>

namespace vivivav {

inline std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string PathToUtf8(const std::filesystem::path& path) {
  std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace vivivav
