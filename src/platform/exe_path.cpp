/*
 * Asks the operating system where the running program lies and derives from that the directory for
 * files kept beside it. The path is asked for anew on each call. Filesystem lookups report through
 * error codes, so a failed one leads to a fallback path instead of an exception.
 */
#include "platform/exe_path.h"

#include <filesystem>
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
  // The count leaves out the terminating null and is 0 on failure, which gives the empty path.
  buffer.resize(n);
  return PathToUtf8(std::filesystem::path(buffer));
#elif defined(__APPLE__)
  uint32_t size = 0;
  // With no room given, this call only stores the needed size in `size`.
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
  // An unknown path becomes the current directory.
  if (exe.empty()) return ".";
  return PathToUtf8(PathFromUtf8(exe).parent_path());
}

std::string CommandDirectory() {
#ifdef VIVIVAV_COMMAND_PLACE
  // The window's program, installed apart from vivivav, reads and writes the settings file
  // beside the vivivav that the user runs, as a conversion does.
  const std::filesystem::path exe = PathFromUtf8(ExecutablePath());
  if (exe.filename() == VIVIVAV_WINDOW_NAME)
    return CommandDirectoryFrom(PathToUtf8(exe.parent_path()), VIVIVAV_COMMAND_PLACE, VIVIVAV_COMMAND_NAME);
#endif
  return ExecutableDirectory();
}

std::string CommandDirectoryFrom(const std::string& ownDirectory, const std::string& commandPlace,
                                 const std::string& commandName) {
  const std::filesystem::path own = PathFromUtf8(ownDirectory);
  std::error_code ec;
  // A failed check counts as absent, so the search moves on.
  if (std::filesystem::exists(own / PathFromUtf8(commandName), ec)) return ownDirectory;
  const std::filesystem::path there = own / PathFromUtf8(commandPlace);
  if (!std::filesystem::exists(there / PathFromUtf8(commandName), ec)) return ownDirectory;
  // Named as the command names its own directory: resolved, without "..".
  const std::filesystem::path resolved = std::filesystem::canonical(there, ec);
  // From "/opt/x/lib", "../bin" gives "/opt/x/bin"; the fallback drops ".." by text alone, without
  // following links.
  return PathToUtf8(ec ? there.lexically_normal() : resolved);
}

}  // namespace vivivav
