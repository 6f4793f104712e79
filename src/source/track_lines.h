// Track lines: the track letters and label/jump markers of a line, and the walk that follows jumps.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vivivav {

class Conversion;
struct clsTrack;
struct AccidentalMemory;

// The run of ASCII letters at the start of a line (its track letters), in bytes.
size_t LetterRunLength(std::string_view line);

struct TrackLineParts {
  std::string letters;      // the track letters
  std::string text;         // the line text (before a marker)
  std::string afterMarker;  // the text after the marker and its digit
  int16_t label = -1;
  int16_t jump = -1;
  // Where `text` and `afterMarker` start in the line, in characters from 1.
  uint32_t textColumn = 1;
  uint32_t afterMarkerColumn = 1;
};

// Cuts a track line after its `letterCount` letters; the first "@LABEL"/"@JUMP" marker found
// (label digits 9 to 0, then jump digits 9 to 0, any letter case) decides.
TrackLineParts SplitTrackLine(std::string_view line, size_t letterCount);

// The track lines of a source by track, as the reading of the source meets them. Only their
// letters are read then; each track cuts its own lines (SplitTrackLine) when the tracks are
// worked on in parallel.
class TrackLineQueue {
 public:
  // Notes the line for every track its `letterCount` letters name, creating the tracks in order
  // of first appearance; its loaded line is conv.hereLine. The text must outlive the Fill.
  void Add(Conversion& conv, std::string_view line, size_t letterCount);
  // Appends the lines noted for the track at `index` of the conversion's tracks to its colLine.
  void Fill(clsTrack& track, size_t index);

 private:
  struct Noted {
    std::string_view line;
    uint32_t source;
    uint32_t letters;
  };
  std::array<uint32_t, 256> trackOf_{};  // by letter: the track's index plus one, 0 for none yet
  std::vector<std::vector<Noted>> byTrack_;
};

// The downstream compiler reads "/" to the end of the line as a comment: it and the blanks before
// it go, as a ";" comment and the blanks before it do.
void CutLineComment(std::string& text);

// Walks a track's lines in order, each jump taken once, expanding macros and key markers, and
// appends the non-blank results to its colOut.
void WalkTrackLines(Conversion& conv, clsTrack& track, AccidentalMemory& memory);
// Lines a track's jumps may play again in all; the jumps after that are reported and not taken.
inline constexpr size_t kMaxReplayedLines = 100000;

}  // namespace vivivav
