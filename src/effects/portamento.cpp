#include "app/conversion.h"
#include "defs/registry.h"
#include "effects/glide.h"
#include "music/note.h"

namespace vivivav {

namespace {

constexpr int16_t kEnvelopeNumbers = 128;

enum class GlideResult { Joined, Left, RegistryFull };

void SortByIndex(DefinitionRegistry& reg) { SortCollection(reg, 1, static_cast<int>(reg.size())); }

// The number of the last entry with the same value text, else the smallest number no entry uses.
int16_t LookUpEnvelope(const DefinitionRegistry& reg, const clsEnvelope& E, bool& found) {
  int16_t n = 0;
  found = false;
  for (const auto& R : reg) {
    if (R->index == n && n < INT16_MAX) ++n;
    if (R->strValue == E.strValue) {
      n = R->index;
      found = true;
    }
  }
  return n;
}

// Gives S the envelope of its glide into T; false when the registry has no room for it. The
// envelope is copied into the registry only when no entry has its values yet.
bool GiveEnvelope(Conversion& conv, clsNote& S, const clsNote& T, const GlideShape& glide) {
  DefinitionRegistry& reg = conv.session.kept.EP;
  const clsEnvelope& E = GlideEnvelope(glide);
  bool found = false;
  const int16_t n = LookUpEnvelope(reg, E, found);
  if (!found && n >= kEnvelopeNumbers) {
    conv.host.ShowImmediate("EPの登録限界！");
    return false;
  }
  if (!found) {
    auto added = std::make_shared<clsEnvelope>(E);
    added->index = n;
    added->colOLDIndex.push_back(n);
    reg.push_back(std::move(added));
    SortByIndex(reg);
  }
  if (glide.IsJump()) {
    S.Note = T.Note;
    S.Oct = T.Oct;
  }
  S.EP = n;
  return true;
}

GlideResult Glide(Conversion& conv, clsNote& S, const clsNote& T) {
  // A glide between a rest and a note would swallow the note into the rest (or sound the rest):
  // leave it as written.
  if (!T.CheckNote(S) && (S.Note == "r" || T.Note == "r")) {
    conv.AddError("休符にはポルタメントをかけられません: " + S.Note + S.OutLen() + "*" + T.Note + T.OutLen());
    return GlideResult::Left;
  }
  if (!T.CheckNote(S)) {
    const std::optional<GlideShape> glide = GlideShapeOf(S, T);
    if (!glide) {
      conv.AddError(GlideFault(S));
      return GlideResult::Left;
    }
    if (!GiveEnvelope(conv, S, T, *glide)) return GlideResult::RegistryFull;
  }
  S.Length = S.Length + "^" + T.OutLen();
  return GlideResult::Joined;
}

bool IsGlideMarker(const clsNote& ev) { return ev.str.size() == 1 && ev.str[0] == '*'; }

}  // namespace

void clsTrack::Portament(Conversion& conv) {
  SortByIndex(conv.session.kept.EP);
  // Markers are handled from the end, in place: colNote[w..] holds the events kept after
  // position k, nearest first, and the places between k and w are left over.
  size_t w = colNote.size();
  auto keep = [&](size_t i) {
    if (--w != i) colNote[w] = std::move(colNote[i]);
  };
  size_t k = colNote.size();
  for (; k > 0; --k) {
    if (!IsGlideMarker(*colNote[k - 1])) {
      keep(k - 1);
      continue;
    }
    if (k == 1 || w == colNote.size()) {
      conv.AddError("ポルタメントの前か後に音がありません: トラック" + Trk);
      keep(k - 1);
      continue;
    }
    GlideResult r = Glide(conv, *colNote[k - 2], *colNote[w]);
    if (r == GlideResult::RegistryFull) break;
    if (r == GlideResult::Left) {
      keep(k - 1);
      continue;
    }
    ++w;  // the target is joined into the note before the marker
  }
  colNote.erase(colNote.begin() + static_cast<std::ptrdiff_t>(k), colNote.begin() + static_cast<std::ptrdiff_t>(w));
}

}  // namespace vivivav
