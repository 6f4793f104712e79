// One fuzz input through whole conversions in memory; shared by the fuzzer and the regression test.
//   input = [settings bytes "\n====\n"] source bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/driver.h"
#include "app/settings.h"
#include "core/conversion.h"
#include "core/host.h"
#include "platform/text_file.h"

namespace vivivav::fuzz {

inline const std::string& SettingsPath() {
  static const std::string path = [] {
    auto dir = std::filesystem::temp_directory_path() / "vivivav-fuzz";
    std::filesystem::create_directories(dir);
    // Includes resolve against the current directory: give them a small, fixed world. (So the
    // fuzzer's corpus and artifact paths must be absolute.)
    std::filesystem::current_path(dir);
    std::string error;
    WriteBytesAtomic((dir / "inc.mml").string(), "A cdef\r\n$X g8\r\n@EP1 = {1 2}\r\n", error);
    WriteBytesAtomic((dir / "self.mml").string(), "#INCLUDE self.mml\r\nA c\r\n", error);
    // One settings file per process: parallel fuzzing workers share the folder.
    return (dir / ("fuzz-" + std::to_string(std::random_device{}()) + ".ini")).string();
  }();
  return path;
}

// Removes every debug file written under `prefix`, whatever its track's name became ("_lower",
// "_upper"): left behind, they would pile up in the shared folder and slow down every write
// there, since a write looks for stale temporaries beside its file.
inline void RemoveDebugFiles(const std::filesystem::path& prefix) {
  const std::string start = prefix.filename().string();
  std::error_code ec;
  std::vector<std::filesystem::path> written;
  for (const auto& entry : std::filesystem::directory_iterator(prefix.parent_path(), ec))
    if (entry.path().filename().string().rfind(start, 0) == 0) written.push_back(entry.path());
  for (const auto& path : written) std::filesystem::remove(path, ec);
}

// Runs the input twice, as the first and a later file of a batch, with `threads` working on the
// tracks. Returns the output lines of the last run, or the stop/failure text, then every message.
inline std::vector<std::string> ConvertFuzzInput(std::string_view input, size_t threads = 1) {
  std::vector<std::string> lines;
  std::string settingsBytes;
  std::string_view source = input;
  if (size_t cut = input.find("\n====\n"); cut != std::string_view::npos) {
    settingsBytes = std::string(input.substr(0, cut));
    source = input.substr(cut + 6);
  }
  Session session;
  session.workerThreads = threads;
  std::string error;
  std::vector<std::string> warnings;
  if (WriteBytesAtomic(SettingsPath(), settingsBytes, error)) {
    session.settings = LoadSettings(SettingsPath(), warnings);
    std::error_code ec;
    std::filesystem::remove(SettingsPath(), ec);
  }
  session.settings.CompileTrack = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  session.settings.Separate = 1;
  session.settings.Delay = 1;
  RecordingHost host;
  for (int16_t firstRun : {1, 0}) {  // the second run exercises the kept registries of a batch
    // Never write files where the input says; the first run writes its debug files into the
    // fuzzing folder, so that their text is built too, under a name no include can guess.
    const auto debugPrefix = std::filesystem::path(SettingsPath()).replace_extension(".debug-");
    session.settings.AnalysisFile = firstRun ? debugPrefix.string() : "";
    Conversion conv(session, host);
    conv.stdinBytes = std::string(source);
    try {
      RunConversion(conv, "-", firstRun);
      lines = BuildOutputLines(conv);
    } catch (const ConversionStop& e) {
      lines = {e.what()};
    } catch (const ConversionFailure& e) {
      lines = {e.what()};
    }
    for (const auto& m : conv.errors.Items()) lines.push_back(m.text);
    RemoveDebugFiles(debugPrefix);
  }
  for (const auto& m : host.immediate) lines.push_back(m.text);
  return lines;
}

}  // namespace vivivav::fuzz
