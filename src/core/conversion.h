// State of one conversion of one input file into one output file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/envelope.h"
#include "core/error_list.h"
#include "core/host.h"
#include "core/macro.h"
#include "core/note.h"
#include "core/session.h"
#include "platform/text_file.h"

namespace vivivav {

// Number of definitions each kept registry held at the start of the conversion.
struct KeptCounts {
  int16_t EP = 0, MP = 0, EN = 0, v = 0, at = 0;
};

class Conversion {
 public:
  Conversion(Session& session, Host& host) : session(session), host(host) {}

  // A conversion for the work on one track, perhaps on another thread: the same session, copies
  // of what track work reads (named macros, this conversion's registries, encoding, sizes) and
  // messages of its own; `trackHost` takes its immediate messages. No tracks, no header lines.
  std::unique_ptr<Conversion> ForTrack(Host& trackHost) const;

  Session& session;
  Host& host;
  ErrorList errors;
  TrackCollection Tracks;
  TextList HeaderLines;
  std::vector<clsMacro> NamedMacros;
  OwnRegistries own;
  KeptCounts KeptCount;
  // Encoding of the input file; the output and debug files are written in it.
  Encoding inputEncoding = Encoding::Ascii;
  // Bytes of standard input, read when the input path is "-" (set by the command line).
  std::optional<std::string> stdinBytes;
  // Every file the loader read for this conversion, the input and its includes, as opened
  // (so that a watch can follow them); the loader appends to it.
  std::vector<std::string> sourceFiles;
  // The text of an editor's unsaved buffer for a file path, or nothing: when set (the language
  // server), the loader reads a file from its buffer when there is one and from the disk otherwise.
  std::function<std::optional<std::string>(const std::string& path)> openBuffer;
  // The files of sourceFiles that came from such buffers, and their bytes.
  std::vector<std::string> bufferFiles;
  size_t bufferBytes = 0;
  // Set by the driver, which needs of a track only its output lines: each track's events and
  // texts then go as soon as those are made (tests and callers that look at tracks leave it off).
  bool releaseTrackWork = false;

  // Bytes of every source read (the input and its includes), once the loader is done.
  size_t SourceBytes() const;

  const Settings& settings() const { return session.settings; }
  void AddError(const std::string& message) { errors.AddError(message); }

  // The registry of a definition kind ("@EP", "@MP", "@EN", "@v", "@", "@DL", "@N", "@FM");
  // nullptr for any other text.
  DefinitionRegistry* RegistryOf(std::string_view kind);

  // Rounds half to even into 16 bits; outside the range reports "数値が範囲外です: <what>"
  // and gives the nearest 16-bit value, so a typo in a song never stops its conversion.
  int16_t ToInt16(double x, const std::string& what);

 private:
  // Set in a track's conversion, which has no files of its own to measure.
  std::optional<size_t> sourceBytes_;
};

}  // namespace vivivav
