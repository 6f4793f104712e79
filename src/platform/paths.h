// File paths between UTF-8 text (as the core holds it) and the platform's path type.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace vivivav {

inline std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string PathToUtf8(const std::filesystem::path& path) {
  std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

// Whether two names stand for one existing file (through links, "..", another spelling).
inline bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::exists(PathFromUtf8(b), ec) &&
         std::filesystem::equivalent(PathFromUtf8(a), PathFromUtf8(b), ec);
}

}  // namespace vivivav
