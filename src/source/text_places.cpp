#include "source/text_places.h"

#include <algorithm>
#include <memory>

#include "core/conversion.h"
#include "source/accidentals.h"
#include "source/macros.h"
#include "source/track_lines.h"

namespace vivivav {

namespace {

bool IsSign(char c) { return c == '+' || c == '-'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsNoteLetter(char c) {
  const char l = static_cast<char>(c | 0x20);
  return l >= 'a' && l <= 'g';
}

// One colOut line worked out again: its text with the origin of every byte, and where its bytes
// that are no blanks (those of preStr) lie.
struct WorkedLine {
  size_t index = static_cast<size_t>(-1);
  bool exact = false;              // false: the text came out otherwise than in the walk; only the line is known
  TracedLine traced;               // before the key markers
  std::vector<ByteOrigin> origin;  // per byte of the rewritten text
  std::vector<uint32_t> kept;      // the bytes that are no blanks
  ByteOrigin lineStart;
};

class Placer {
 public:
  Placer(const Conversion& conv, const clsTrack& track) : conv_(conv), track_(track), lookup_(conv) {}

  MessagePlace operator()(const clsNote* event, uint32_t offset, uint32_t size) {
    if (event) offset = track_.noteStore.PlaceOf(event);
    if (offset == EventStore::kNoPlace) return {};
    const TrackTextPlaces& p = track_.places;
    if (p.line.empty() || p.start.size() != p.line.size() + 1) return {};
    const auto after = std::upper_bound(p.start.begin(), p.start.end() - 1, offset);
    const size_t k = after == p.start.begin() ? 0 : static_cast<size_t>(after - p.start.begin()) - 1;
    const WorkedLine& w = Work(k);
    if (w.lineStart.line == SourceMap::kNoLine32) return {};
    MessagePlace place;
    if (!w.exact || w.kept.empty()) {
      place.at = PlaceOf(w.lineStart);
      return place;
    }
    const size_t first = std::min<size_t>(offset - p.start[k], w.kept.size() - 1);
    const size_t last = std::min<size_t>(first + std::max<uint32_t>(size, 1) - 1, w.kept.size() - 1);
    const ByteOrigin& o = w.origin[w.kept[first]];
    place.at = PlaceOf(o);
    place.end = PlaceOf(w.origin[w.kept[last]]);
    if (place.end.known()) ++place.end.column;
    for (uint32_t use = o.use; use != 0 && use <= w.traced.uses.size();) {
      const MacroUse& u = w.traced.uses[use - 1];
      place.notes.push_back({PlaceOf(u.at), u.macro});
      if (u.at.use >= use) break;  // uses only ever point back
      use = u.at.use;
    }
    return place;
  }

 private:
  SourcePlace PlaceOf(const ByteOrigin& o) const {
    if (o.line >= kLetterMacroLine) {
      SourcePlace p = conv_.session.LetterMacroPlaces[std::min<uint32_t>(o.line - kLetterMacroLine, 25)];
      if (p.known()) p.column += o.column - 1;
      return p;
    }
    return conv_.sources->Place(o.line, o.column);
  }

  const WorkedLine& Work(size_t k) {
    if (line_.index == k) return line_;
    line_ = WorkedLine{};
    line_.index = k;
    const TrackTextPlaces& p = track_.places;
    if (p.line[k] >= track_.colLine.size()) {
      line_.lineStart.line = SourceMap::kNoLine32;
      return line_;
    }
    const clsLine& source = track_.colLine[p.line[k]];
    line_.lineStart = {source.source, source.column, 0};
    TracedLine& t = line_.traced;
    t.text = source.str;
    t.origin = TextOrigins(source.str, source.source, source.column);
    if (lookup_.MayChange(t.text)) {
      TraceNamedMacros(conv_, t);
      TraceLetterMacros(conv_, lookup_, t);
    }
    CutLineComment(t.text);  // as the walk does, after the macros
    t.origin.resize(t.text.size());
    AccidentalMemory memory;
    for (const auto& s : p.signs)
      if (s.first <= k) memory.sign = s.sign;
    const std::string rewritten = RewriteAccidentals(memory, t.text);
    const std::vector<uint32_t> from = AlignRewritten(t.text, rewritten);
    line_.origin.reserve(rewritten.size());
    for (size_t i = 0; i < rewritten.size(); ++i) {
      line_.origin.push_back(from[i] < t.origin.size() ? t.origin[from[i]] : line_.lineStart);
      if (!IsBlank(rewritten[i])) line_.kept.push_back(static_cast<uint32_t>(i));
    }
    line_.exact = line_.kept.size() == p.start[k + 1] - p.start[k];
    return line_;
  }

  const Conversion& conv_;
  const clsTrack& track_;
  const MacroLookup lookup_;
  WorkedLine line_;
};

}  // namespace

std::vector<uint32_t> AlignRewritten(std::string_view original, std::string_view rewritten) {
  // The bytes of the markers ("@_" with a note letter and perhaps a sign) go first.
  std::vector<uint32_t> kept;
  kept.reserve(original.size());
  for (size_t i = 0; i < original.size(); ++i) {
    if (original.compare(i, 2, "@_") == 0 && i + 2 < original.size() && IsNoteLetter(original[i + 2])) {
      i += i + 3 < original.size() && IsSign(original[i + 3]) ? 3 : 2;
      continue;
    }
    kept.push_back(static_cast<uint32_t>(i));
  }
  // Then the texts differ only in signs written, signs collapsed and "%" dropped.
  std::vector<uint32_t> from(rewritten.size(), 0);
  size_t i = 0;
  uint32_t last = 0;
  for (size_t o = 0; o < rewritten.size(); ++o) {
    while (i < kept.size() && original[kept[i]] != rewritten[o] && !IsSign(rewritten[o])) ++i;
    if (i < kept.size() && original[kept[i]] == rewritten[o]) {
      last = kept[i++];
    }
    from[o] = last;  // a written sign stands for the note before it
  }
  return from;
}

std::function<MessagePlace(const clsNote* event, uint32_t offset, uint32_t size)> TrackTextPlacer(
    const Conversion& conv, const clsTrack& track) {
  auto placer = std::make_shared<Placer>(conv, track);
  return [placer](const clsNote* event, uint32_t offset, uint32_t size) { return (*placer)(event, offset, size); };
}

}  // namespace vivivav
