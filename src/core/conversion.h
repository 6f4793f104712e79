// State of one conversion of one input file into one output file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/envelope.h"
#include "core/error_list.h"
#include "core/host.h"
#include "core/macro.h"
#include "core/message.h"
#include "core/note.h"
#include "core/session.h"
#include "core/source_map.h"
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

  // Where the loaded lines came from; shared with the conversions of the tracks, which only read it.
  std::shared_ptr<SourceMap> sources = std::make_shared<SourceMap>();
  // The value texts of glide envelopes by a key of their shape, which the glides of every track
  // make again; shared with the conversions of the tracks, whose glides are numbered one track
  // after another.
  std::shared_ptr<std::unordered_map<uint64_t, std::string>> glideTexts =
      std::make_shared<std::unordered_map<uint64_t, std::string>>();
  // What a message without a place of its own is about: a loaded line (stage 1), or a stretch of
  // the track text (the parser, as it applies a command).
  std::optional<SourcePlace> herePlace;  // before all else (a line being loaded)
  size_t hereLine = SourceMap::kNoLine;
  uint32_t hereColumn = 0;
  bool hereInText = false;
  uint32_t hereTextAt = 0, hereTextSize = 0;
  // In a track's conversion: the place of `size` bytes of the track's collected text, at the text
  // of `event` (an event of the track) or, without one, at `offset`.
  using TextPlaceFunction = std::function<MessagePlace(const clsNote* event, uint32_t offset, uint32_t size)>;
  TextPlaceFunction textPlace;
  // In the whole conversion: what gives those places for track `i`, for each track's conversion.
  std::function<TextPlaceFunction(size_t track)> textPlacer;

  // Bytes of every source read (the input and its includes), once the loader is done.
  size_t SourceBytes() const;

  const Settings& settings() const { return session.settings; }
  void AddError(const std::string& message) { errors.AddError(message); }
  // Message `id` with its arguments: at what the conversion is at now, at a place, or at the text of
  // an event of the track.
  void Report(MessageId id, std::vector<std::string> args = {});
  void Report(const MessageText& text) { Report(text.id, text.args); }
  void ReportAt(MessageId id, std::vector<std::string> args, MessagePlace place);
  void ReportAt(MessageId id, std::vector<std::string> args, const clsNote& event, uint32_t size = 1);
  void ReportAt(const MessageText& text, const clsNote& event) { ReportAt(text.id, text.args, event); }
  // The place of `size` bytes of track text at `offset`, or at the text of `event`; nothing
  // outside a track's conversion.
  MessagePlace TextPlace(uint32_t offset, uint32_t size) const;
  MessagePlace EventPlace(const clsNote& event, uint32_t size = 1) const;
  // The place of the loaded line or the track text the conversion is at now.
  MessagePlace HerePlace() const;

  // The registry of a definition kind ("@EP", "@MP", "@EN", "@v", "@", "@DL", "@N", "@FM");
  // nullptr for any other text.
  DefinitionRegistry* RegistryOf(std::string_view kind);

  // Rounds half to even into 16 bits; outside the range reports "数値が範囲外です: <what>"
  // and gives the nearest 16-bit value, so a typo in a song never stops its conversion.
  int16_t ToInt16(double x, const std::string& what);

  // Marks the track text of the command being applied, for the messages it gives.
  void SetHereText(uint32_t offset, uint32_t size) {
    hereInText = true;
    hereTextAt = offset;
    hereTextSize = size;
  }

 private:
  // Set in a track's conversion, which has no files of its own to measure.
  std::optional<size_t> sourceBytes_;
};

}  // namespace vivivav
