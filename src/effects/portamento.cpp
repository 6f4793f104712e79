#include "effects/portamento.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/conversion.h"
#include "core/event_prefetch.h"
#include "core/note.h"
#include "defs/registry.h"
#include "effects/emptied_events.h"
#include "effects/glide.h"

namespace vivivav {

namespace {

constexpr int16_t kEnvelopeNumbers = 128;

bool StrictlyAscending(const DefinitionRegistry& reg) {
  return std::adjacent_find(reg.begin(), reg.end(), [](const EnvelopePtr& a, const EnvelopePtr& b) {
           return a->index >= b->index;
         }) == reg.end();
}

// Numbers all different and in order have one sorted order only, which the sort would keep;
// where some are equal, the sort decides which of them comes first.
void SortByIndex(DefinitionRegistry& reg) {
  if (!StrictlyAscending(reg)) SortCollection(reg, 1, static_cast<int>(reg.size()));
}

// Into a registry sorted by number: where the numbers all differ, the new (unused) one goes in
// its place and they still all differ (true); otherwise the sort places it among the equal ones.
bool AddSorted(DefinitionRegistry& reg, EnvelopePtr added) {
  if (StrictlyAscending(reg)) {
    auto place = std::upper_bound(reg.begin(), reg.end(), added->index,
                                  [](int16_t n, const EnvelopePtr& e) { return n < e->index; });
    reg.insert(place, std::move(added));
    return true;
  }
  reg.push_back(std::move(added));
  SortCollection(reg, 1, static_cast<int>(reg.size()));
  return false;
}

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

// The numbers the registry gave glides of a track, valid while the registry is unchanged: a
// track meets few glides again and again, each of which takes a scan of the registry.
class KnownNumbers {
 public:
  std::optional<int16_t> Find(const GlideShape& g) const {
    auto it = numbers_.find(g);
    if (it == numbers_.end()) return std::nullopt;
    return it->second;
  }
  void Add(const GlideShape& g, int16_t n) { numbers_.emplace(g, n); }
  void Forget() { numbers_.clear(); }

 private:
  struct Hash {
    size_t operator()(const GlideShape& g) const {
      return std::hash<uint64_t>()((uint64_t{static_cast<uint32_t>(g.hold)} << 42) ^
                                   (uint64_t{static_cast<uint32_t>(g.d)} << 21) ^ static_cast<uint32_t>(g.steps));
    }
  };
  std::unordered_map<GlideShape, int16_t, Hash> numbers_;
};

// The value text of a glide, made once in a conversion: the tracks meet the same few glides.
std::string ValueTextOf(Conversion& conv, const GlideShape& g) {
  const auto fits16 = [](int32_t x) { return x >= INT16_MIN && x <= INT16_MAX; };
  // Frame counts and periods have 16 bits, so three of them make one key.
  if (!fits16(g.hold) || !fits16(g.d) || !fits16(g.steps)) return GlideValueText(g);
  const uint64_t key = (uint64_t{static_cast<uint16_t>(g.hold)} << 32) | (uint64_t{static_cast<uint16_t>(g.d)} << 16) |
                       static_cast<uint16_t>(g.steps);
  auto& texts = *conv.glideTexts;
  if (auto it = texts.find(key); it != texts.end()) return it->second;
  return texts.emplace(key, GlideValueText(g)).first->second;
}

// The number of the glide's envelope in the registry, which takes it in when no entry has its
// values yet; nothing when the registry has no room for it.
// A full registry is said at once, at the "*" of the glide that found no room.
std::optional<int16_t> EnvelopeNumber(Conversion& conv, const GlideShape& glide, KnownNumbers& known,
                                      const clsNote& marker) {
  if (auto number = known.Find(glide)) return number;
  DefinitionRegistry& reg = conv.session.kept.EP;
  bool found = false;
  const int16_t n = LookUpEnvelope(reg, ValueTextOf(conv, glide), found);
  if (found) {
    known.Add(glide, n);
    return n;
  }
  if (n >= kEnvelopeNumbers) {
    conv.host.ShowImmediate(MakeMessage(MessageId::EnvelopeRegistryFull, {}, conv.EventPlace(marker)));
    return std::nullopt;
  }
  EnvelopePtr added = GlideEnvelope(glide);
  added->index = n;
  added->colOLDIndex.push_back(n);
  // With numbers all different, a lookup ends at the last entry with its text, which a new text
  // changes for no other; among equal numbers, where it ends depends on their order.
  if (AddSorted(reg, std::move(added)))
    known.Add(glide, n);
  else
    known.Forget();
  return n;
}

}  // namespace

void TrackGlides::Join(clsTrack& track) {
  track_ = &track;
  // A failure is raised where Portament would raise it: after the glides before it are numbered.
  try {
    JoinAll();
  } catch (...) {
    failure_ = std::current_exception();
    // A glide stopped halfway is left as written.
    if (!joined_.empty() && !joined_.back().targetEvent) {
      RestoreSource(joined_.back());
      joined_.pop_back();
    }
  }
}

void TrackGlides::JoinAll() {
  NoteList& events = track_->colNote;
  GlideMemo memo;
  // A marker's text is one word to compare.
  const SharedText marker("*");
  std::vector<uint32_t> markers;
  const size_t count = events.size();
  for (size_t k = 0; k < count; ++k) {
    PrefetchEvent(events.data(), count, k + kPrefetchDistance);
    if (events[k]->str == marker) markers.push_back(static_cast<uint32_t>(k));
  }
  joined_.reserve(markers.size());
  // Markers are handled from the end. A joined target and its marker are emptied, so the event
  // kept after a marker is the first one after it not emptied.
  for (auto m = markers.rbegin(); m != markers.rend(); ++m) {
    const uint32_t k = *m;
    uint32_t next = k + 1;
    while (next < events.size() && !events[next]) ++next;
    if (k == 0 || next == events.size()) {
      messages_.push_back({{MessageId::PortamentoWithoutNote, {std::string(track_->Trk)}}, events[k]});
      continue;
    }
    clsNote& S = *events[k - 1];
    const clsNote& T = *events[next];
    // A glide between a rest and a note would swallow the note into the rest (or sound the
    // rest): leave it as written.
    const bool tie = T.CheckNote(S);
    if (!tie && (S.Note == "r" || T.Note == "r")) {
      messages_.push_back(
          {{MessageId::PortamentoOnRest, {S.Note + S.OutLen() + "*" + T.Note + T.OutLen()}}, events[k]});
      continue;
    }
    std::optional<GlideShape> shape;
    if (!tie) {
      shape = GlideShapeOf(S, T, memo);
      if (!shape) {
        messages_.push_back({GlideFault(S), events[k]});
        continue;
      }
    }
    joined_.push_back({&S, S.Length, S.Note, S.Oct, k, next, nullptr, nullptr, shape, messages_.size()});
    // Said once the glide is numbered, so a glide taken back for want of room says nothing.
    if (shape && memo.PorLen(S) < 0) messages_.push_back({PorLengthMessage(S), events[k]});
    if (shape && shape->IsJump()) {
      S.Note = T.Note;
      S.Oct = T.Oct;
    }
    S.Length = S.Length + "^" + T.OutLen();
    joined_.back().markerEvent = std::exchange(events[k], nullptr);
    joined_.back().targetEvent = std::exchange(events[next], nullptr);
  }
}

void TrackGlides::Number(Conversion& conv) {
  SortByIndex(conv.session.kept.EP);
  KnownNumbers known;
  size_t said = 0;
  auto sayUpTo = [&](size_t end) {
    for (; said < end; ++said) {
      const Said& m = messages_[said];
      conv.ReportAt(m.text.id, m.text.args, *m.at);
    }
  };
  for (size_t j = 0; j < joined_.size(); ++j) {
    Joined& g = joined_[j];
    sayUpTo(g.messagesBefore);
    if (!g.shape) continue;
    const std::optional<int16_t> n = EnvelopeNumber(conv, *g.shape, known, *g.markerEvent);
    if (!n) {
      TakeBackFrom(j);
      return;
    }
    g.source->EP = *n;
  }
  sayUpTo(messages_.size());
  kept_ = !joined_.empty();
  if (failure_) std::rethrow_exception(failure_);
}

void TrackGlides::RestoreSource(const Joined& g) {
  g.source->Length = g.length;
  g.source->Note = g.note;
  g.source->Oct = g.oct;
}

// Undone from the last, each glide finds the events as it changed them.
void TrackGlides::TakeBackFrom(size_t first) {
  NoteList& events = track_->colNote;
  for (size_t j = joined_.size(); j-- > first;) {
    Joined& g = joined_[j];
    RestoreSource(g);
    events[g.marker] = std::move(g.markerEvent);
    events[g.target] = std::move(g.targetEvent);
  }
  joined_.resize(first);
  kept_ = first > 0;
}

void TrackGlides::CloseUp(NoteList* emptied) {
  if (kept_) CloseUpEmptied(track_->colNote);
  if (kept_ && emptied) {
    for (const Joined& g : joined_) {
      emptied->push_back(g.markerEvent);
      emptied->push_back(g.targetEvent);
    }
  }
  std::vector<Joined>().swap(joined_);
  std::vector<Said>().swap(messages_);
  kept_ = false;
}

void clsTrack::Portament(Conversion& conv) {
  TrackGlides glides;
  glides.Join(*this);
  glides.Number(conv);
  glides.CloseUp();
}

}  // namespace vivivav
