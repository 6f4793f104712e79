#include "app/conversion.h"
#include "defs/registry.h"
#include "effects/emptied_events.h"
#include "effects/glide.h"
#include "music/note.h"

namespace vivivav {

namespace {

constexpr int16_t kEnvelopeNumbers = 128;

enum class GlideResult { Joined, Left, RegistryFull };

void SortByIndex(DefinitionRegistry& reg) { SortCollection(reg, 1, static_cast<int>(reg.size())); }

// The number of the last entry with the same value text, else the smallest number no entry uses.
int16_t LookUpEnvelope(const DefinitionRegistry& reg, const std::string& strValue, bool& found) {
  int16_t n = 0;
  found = false;
  for (const auto& R : reg) {
    if (R->index == n && n < INT16_MAX) ++n;
    if (R->strValue == strValue) {
      n = R->index;
      found = true;
    }
  }
  return n;
}

// The number of the glide's envelope in the registry, which takes it in when no entry has its
// values yet; nothing when the registry has no room for it.
std::optional<int16_t> EnvelopeNumber(Conversion& conv, const GlideShape& glide, GlideMemo& memo) {
  if (auto known = memo.KnownNumber(glide)) return known;
  DefinitionRegistry& reg = conv.session.kept.EP;
  bool found = false;
  const int16_t n = LookUpEnvelope(reg, GlideValueText(glide), found);
  if (found) {
    memo.KnowNumber(glide, n);
    return n;
  }
  if (n >= kEnvelopeNumbers) {
    conv.host.ShowImmediate("EPの登録限界！");
    return std::nullopt;
  }
  EnvelopePtr added = GlideEnvelope(glide);
  added->index = n;
  added->colOLDIndex.push_back(n);
  reg.push_back(std::move(added));
  SortByIndex(reg);
  memo.ForgetNumbers();  // a later lookup may now end elsewhere
  return n;
}

// Gives S the envelope of its glide into T; false when the registry has no room for it.
bool GiveEnvelope(Conversion& conv, clsNote& S, const clsNote& T, const GlideShape& glide, GlideMemo& memo) {
  const std::optional<int16_t> n = EnvelopeNumber(conv, glide, memo);
  if (!n) return false;
  if (glide.IsJump()) {
    S.Note = T.Note;
    S.Oct = T.Oct;
  }
  S.EP = *n;
  return true;
}

GlideResult Glide(Conversion& conv, clsNote& S, const clsNote& T, GlideMemo& memo) {
  // A glide between a rest and a note would swallow the note into the rest (or sound the rest):
  // leave it as written.
  if (!T.CheckNote(S) && (S.Note == "r" || T.Note == "r")) {
    conv.AddError("休符にはポルタメントをかけられません: " + S.Note + S.OutLen() + "*" + T.Note + T.OutLen());
    return GlideResult::Left;
  }
  if (!T.CheckNote(S)) {
    const std::optional<GlideShape> glide = GlideShapeOf(S, T, memo);
    if (!glide) {
      conv.AddError(GlideFault(S));
      return GlideResult::Left;
    }
    if (!GiveEnvelope(conv, S, T, *glide, memo)) return GlideResult::RegistryFull;
  }
  S.Length = S.Length + "^" + T.OutLen();
  return GlideResult::Joined;
}

bool IsGlideMarker(const clsNote& ev) { return ev.str.size() == 1 && ev.str[0] == '*'; }

}  // namespace

void clsTrack::Portament(Conversion& conv) {
  SortByIndex(conv.session.kept.EP);
  GlideMemo memo;
  std::vector<uint32_t> markers;
  for (size_t i = 0; i < colNote.size(); ++i)
    if (IsGlideMarker(*colNote[i])) markers.push_back(static_cast<uint32_t>(i));
  // Markers are handled from the end. A joined target and its marker are emptied, so the event
  // kept after a marker is the first one after it not emptied; the list is closed up once.
  bool joined = false;
  for (auto m = markers.rbegin(); m != markers.rend(); ++m) {
    const size_t k = *m;
    size_t next = k + 1;
    while (next < colNote.size() && !colNote[next]) ++next;
    if (k == 0 || next == colNote.size()) {
      conv.AddError("ポルタメントの前か後に音がありません: トラック" + Trk);
      continue;
    }
    GlideResult r = Glide(conv, *colNote[k - 1], *colNote[next], memo);
    if (r == GlideResult::RegistryFull) break;
    if (r == GlideResult::Left) continue;
    colNote[next].reset();
    colNote[k].reset();
    joined = true;
  }
  if (joined) CloseUpEmptied(colNote);
}

}  // namespace vivivav
