#include "source/track_lines.h"

#include "core/conversion.h"
#include "source/accidentals.h"
#include "source/macros.h"

namespace vivivav {

namespace {

// Position of the first marker combination in search order; false when there is none.
bool FindMarker(const std::string& upper, size_t& at, size_t& size, int16_t& label, int16_t& jump) {
  if (!Contains(upper, "@LABEL") && !Contains(upper, "@JUMP")) return false;  // most lines
  for (const std::string_view marker : {"@LABEL", "@JUMP"}) {
    for (char digit = '9'; digit >= '0'; --digit) {
      size_t pos = upper.find(std::string(marker) + digit);
      if (pos == std::string::npos) continue;
      at = pos;
      size = marker.size() + 1;
      (marker == "@LABEL" ? label : jump) = static_cast<int16_t>(digit - '0');
      return true;
    }
  }
  return false;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Every marker is an "@" before "LABEL" or "JUMP" in any letter case: the first "@" that may
// begin one, npos when none does.
size_t FirstMarkerAt(std::string_view text) {
  for (size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    const char next = at + 1 < text.size() ? LowerAscii(text[at + 1]) : 0;
    if (next == 'l' || next == 'j') return at;
  }
  return std::string_view::npos;
}

bool HasLineComment(std::string_view text) { return text.find('/') != std::string_view::npos; }

}  // namespace

void CutLineComment(std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return;
  const size_t kept = slash == 0 ? std::string::npos : text.find_last_not_of(' ', slash - 1);
  text.resize(kept == std::string::npos ? 0 : kept + 1);
}

size_t LetterRunLength(std::string_view line) {
  size_t n = 0;
  while (n < line.size() && IsAsciiLetter(line[n])) ++n;
  return n;
}

TrackLineParts SplitTrackLine(std::string_view line, size_t letterCount) {
  TrackLineParts parts;
  parts.letters = line.substr(0, letterCount);
  // The rest of the line without its outer blanks.
  const size_t first = line.find_first_not_of(' ', letterCount);
  const size_t textStart = first == std::string_view::npos ? letterCount : first;
  parts.textColumn = static_cast<uint32_t>(textStart) + 1;  // letters and blanks are a byte each
  std::string_view text;
  if (first != std::string_view::npos) text = line.substr(first, line.find_last_not_of(' ') + 1 - first);
  // A marker behind a "/" is inside the comment. A line without a marker is not made upper case
  // to look for one.
  if (const size_t mayBe = FirstMarkerAt(text);
      mayBe != std::string_view::npos && text.substr(0, mayBe).find('/') == std::string_view::npos) {
    const std::string_view code = text.substr(0, text.find('/'));
    size_t at = 0, size = 0;
    if (FindMarker(ToUpperAscii(code), at, size, parts.label, parts.jump)) {
      parts.afterMarker = text.substr(at + size);
      parts.afterMarkerColumn = parts.textColumn + CodePoints(text.substr(0, at + size));
      text = text.substr(0, at);
    }
  }
  parts.text = text;
  return parts;
}

// Track letters are case-sensitive, as in the downstream compiler: "a" is a track of its own.
void TrackLineQueue::Add(Conversion& conv, std::string_view line, size_t letterCount) {
  const Noted noted{line, static_cast<uint32_t>(conv.hereLine), static_cast<uint32_t>(letterCount)};
  for (size_t i = 0; i < letterCount; ++i) {
    uint32_t& track = trackOf_[static_cast<unsigned char>(line[i])];
    if (track == 0) {
      conv.Tracks.Add(std::string(1, line[i]));
      byTrack_.emplace_back();
      track = static_cast<uint32_t>(byTrack_.size());
    }
    byTrack_[track - 1].push_back(noted);
  }
}

void TrackLineQueue::Fill(clsTrack& track, size_t index) {
  std::vector<Noted> lines = std::move(byTrack_[index]);
  track.colLine.reserve(track.colLine.size() + lines.size());
  for (const Noted& noted : lines) {
    TrackLineParts parts = SplitTrackLine(noted.line, noted.letters);
    track.colLine.push_back(clsLine{-1, parts.jump, noted.source, parts.textColumn, std::move(parts.text)});
    if (parts.label != -1)
      track.colLine.push_back(
          clsLine{parts.label, -1, noted.source, parts.afterMarkerColumn, std::move(parts.afterMarker)});
  }
}

void WalkTrackLines(Conversion& conv, clsTrack& track, AccidentalMemory& memory) {
  const size_t count = track.colLine.size();
  size_t walked = 0;
  bool jumpsStopped = false;
  const MacroLookup macros(conv);  // no macro line is read during the walk
  TrackTextPlaces& places = track.places;
  places = {};
  std::array<char, 7> signs{};  // those noted last
  // Rooms for a line's text as expanded and as rewritten, kept from line to line.
  std::string expanded, rewritten;
  // 0-based here; a jump clears its marker, so each is taken once and the walk always ends.
  for (size_t j = 0; j < count; ++j) {
    clsLine& line = track.colLine[j];
    conv.hereLine = line.source;
    conv.hereColumn = line.column;
    if (memory.sign != signs) {
      signs = memory.sign;
      places.signs.push_back({static_cast<uint32_t>(track.colOut.size()), signs});
    }
    std::string_view text = line.str;
    if (macros.MayChange(line.str) || HasLineComment(line.str)) {
      expanded.assign(line.str);
      ExpandNamedMacrosIn(conv, macros, expanded);
      ExpandLetterMacrosIn(conv, macros, expanded);
      // Cut where the downstream compiler's comment starts, also when a macro brought the "/".
      CutLineComment(expanded);
      text = expanded;
    }
    text = RewriteAccidentals(memory, text, rewritten);
    if (text.find_first_not_of(' ') != std::string_view::npos) {
      track.colOut.emplace_back(text);
      places.line.push_back(static_cast<uint32_t>(j));
    }
    ++walked;
    if (line.gotoLbl == -1) continue;
    const int16_t target = line.gotoLbl;
    line.gotoLbl = -1;
    // Every backward jump may replay all lines before it, so many of them grow a track by the
    // square of its length; past the limit the remaining jumps are not taken.
    if (walked > count + kMaxReplayedLines) {
      if (!jumpsStopped) conv.Report(MessageId::JumpReplaysTooMany, {std::string(track.Trk), Dec(kMaxReplayedLines)});
      jumpsStopped = true;
      continue;
    }
    for (size_t k = 0; k < count; ++k) {
      if (track.colLine[k].lbl == target) {
        j = k;
        break;
      }
    }
  }
  conv.hereLine = SourceMap::kNoLine;
}

}  // namespace vivivav
