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

// Gives S the envelope of its glide into T; false when the registry has no room for it.
bool GiveEnvelope(Conversion& conv, clsNote& S, const clsNote& T, EnvelopePtr E) {
  DefinitionRegistry& reg = conv.session.kept.EP;
  bool found = false;
  const int16_t n = LookUpEnvelope(reg, *E, found);
  if (!found && n >= kEnvelopeNumbers) {
    conv.host.ShowImmediate("EPの登録限界！");
    return false;
  }
  if (!found) {
    E->index = n;
    E->colOLDIndex.push_back(n);
    reg.push_back(E);
    SortByIndex(reg);
  }
  if (IsJumpGlide(S, T)) {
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
    EnvelopePtr E = PorEnvelope(S, T);
    if (!E) {
      conv.AddError(GlideFault(S));
      return GlideResult::Left;
    }
    if (!GiveEnvelope(conv, S, T, E)) return GlideResult::RegistryFull;
  }
  S.Length = S.Length + "^" + T.OutLen();
  return GlideResult::Joined;
}

}  // namespace

void clsTrack::Portament(Conversion& conv) {
  SortByIndex(conv.session.kept.EP);
  // Markers are handled from the end; `later` holds the events after position k, nearest last.
  // Events move into it (the list is rebuilt at the end and nothing reads a moved place again).
  NoteList later;
  later.reserve(colNote.size());
  size_t k = colNote.size();
  for (; k > 0; --k) {
    NotePtr& ev = colNote[k - 1];
    if (ev->str != "*") {
      later.push_back(std::move(ev));
      continue;
    }
    if (k == 1 || later.empty()) {
      conv.AddError("ポルタメントの前か後に音がありません: トラック" + Trk);
      later.push_back(std::move(ev));
      continue;
    }
    GlideResult r = Glide(conv, *colNote[k - 2], *later.back());
    if (r == GlideResult::RegistryFull) break;
    if (r == GlideResult::Left) {
      later.push_back(std::move(ev));
      continue;
    }
    later.pop_back();
  }
  colNote.resize(k);
  colNote.insert(colNote.end(), std::make_move_iterator(later.rbegin()), std::make_move_iterator(later.rend()));
}

}  // namespace vivivav
