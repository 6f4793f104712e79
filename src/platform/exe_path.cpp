#include "platform/exe_path.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "platform/paths.h"

#ifdef _WIN32
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#else
#include <unistd.h>
#endif

namespace vivivav {

std::string ExecutablePath() {
#ifdef _WIN32
  std::wstring buffer(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return PathToUtf8(std::filesystem::path(buffer));
#elif defined(__APPLE__)
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
  std::error_code ec;
  auto p = std::filesystem::canonical(buffer.data(), ec);
  return ec ? std::string(buffer.data()) : p.string();
#else
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
#endif
}

std::string ExecutableDirectory() {
  std::string exe = ExecutablePath();
  if (exe.empty()) return ".";
  return PathToUtf8(PathFromUtf8(exe).parent_path());
}

namespace {

std::string& ChosenCommandDirectory() {
  static std::string directory;
  return directory;
}

}  // namespace

std::string CommandDirectory() {
  const std::string& chosen = ChosenCommandDirectory();
  return chosen.empty() ? ExecutableDirectory() : chosen;
}

void SetCommandDirectory(std::string directory) { ChosenCommandDirectory() = std::move(directory); }

std::string CommandDirectoryFrom(const std::string& ownDirectory, const std::string& commandPlace,
                                 const std::string& commandName) {
  const std::filesystem::path own = PathFromUtf8(ownDirectory);
  std::error_code ec;
  if (std::filesystem::exists(own / PathFromUtf8(commandName), ec)) return ownDirectory;
  const std::filesystem::path there = own / PathFromUtf8(commandPlace);
  if (!std::filesystem::exists(there / PathFromUtf8(commandName), ec)) return ownDirectory;
  // Named as the command names its own directory: resolved, without "..".
  const std::filesystem::path resolved = std::filesystem::canonical(there, ec);
  return PathToUtf8(ec ? there.lexically_normal() : resolved);
}

}  // namespace vivivav
