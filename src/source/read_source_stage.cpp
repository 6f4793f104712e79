#include "source/read_source_stage.h"

#include "core/conversion.h"
#include "core/track_work.h"
#include "defs/definition_line.h"
#include "source/accidentals.h"
#include "source/loader.h"
#include "source/macros.h"
#include "source/text_places.h"
#include "source/track_lines.h"

namespace vivivav {

void ReadSourceStage(Conversion& conv, const std::string& InPath) {
  SourceLines source = LoadSource(conv, InPath);
  const std::vector<std::string_view>& lines = source.lines;
  TrackLineQueue trackLines;  // their texts stay in `source` until the tracks have cut them
  conv.HeaderLines.clear();
  conv.Tracks = TrackCollection{};
  conv.NamedMacros.clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    conv.host.Yield();
    // The messages of a line stand at its first character.
    conv.hereLine = i;
    conv.hereColumn = static_cast<uint32_t>(line.find_first_not_of(' ') + 1);
    if (!line.empty() && line[0] == '$') {
      ReadMacroLine(conv, std::string(line));
    } else if (size_t letters = LetterRunLength(line); letters > 0) {
      trackLines.Add(conv, line, letters);
    } else {
      // Header lines are never macro-expanded.
      conv.HeaderLines.push_back(ReadDefinitionLine(conv, std::string(line)));
    }
  }
  conv.hereLine = SourceMap::kNoLine;
  conv.textPlacer = [&conv](size_t track) { return TrackTextPlacer(conv, conv.Tracks[track]); };
  ForEachTrack(conv, conv.Tracks.size(), [&](Conversion& trackConv, size_t i) {
    trackLines.Fill(conv.Tracks[i], i);
    AccidentalMemory memory;  // key markers hold within one track
    WalkTrackLines(trackConv, conv.Tracks[i], memory);
  });
}

}  // namespace vivivav
