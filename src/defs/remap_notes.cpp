#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/conversion.h"
#include "app/track_work.h"
#include "defs/registry.h"

namespace vivivav {

namespace {

// The event field that refers to a packed kind. 255 is "off" in EP, MP and EN; v and E below 0
// are direct volumes and tones, never definition numbers.
struct KindField {
  std::string_view kind;
  int16_t clsNote::*field;
  bool offAt255;
  bool numbersFromZero;
};

constexpr KindField kFields[] = {
    {"@EP", &clsNote::EP, true, false}, {"@MP", &clsNote::MP, true, false}, {"@EN", &clsNote::EN, true, false},
    {"@v", &clsNote::v, false, true},   {"@", &clsNote::E, false, true},
};

// Number as written -> number after packing, sorted by the first; only numbers that move are in
// it. Looked up for every event, so a small sorted array rather than a tree.
class NumberMap {
 public:
  void Add(int16_t from, int16_t to) { moves_.emplace_back(from, to); }
  // Sorts; of several entries for one number the first added stays.
  void Finish() {
    std::stable_sort(moves_.begin(), moves_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    moves_.erase(std::unique(moves_.begin(), moves_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                 moves_.end());
    std::erase_if(moves_, [](const auto& m) { return m.first == m.second; });
  }
  // The new number, or `value` itself when it does not move.
  int16_t operator()(int16_t value) const {
    if (moves_.empty()) return value;
    auto it = std::lower_bound(moves_.begin(), moves_.end(), value, [](const auto& m, int16_t v) { return m.first < v; });
    return it != moves_.end() && it->first == value ? it->second : value;
  }

 private:
  std::vector<std::pair<int16_t, int16_t>> moves_;
};

// Each old number goes to the first definition, in collected order, that lists it.
NumberMap NewNumbers(const DefinitionRegistry& definitions, std::string_view kind) {
  NumberMap map;
  for (const auto& d : definitions)
    if (d->sType == kind)
      for (int16_t old : d->colOLDIndex) map.Add(old, d->index);
  map.Finish();
  return map;
}

// True when a field of the event changed. Every field is looked up by its value as the source
// left it and moved once, so a reference never moves on to a definition it did not name.
bool RemapEvent(clsNote& event, const std::vector<NumberMap>& maps) {
  bool changed = false;
  for (size_t f = 0; f < maps.size(); ++f) {
    int16_t& value = event.*kFields[f].field;
    if (kFields[f].offAt255 && value == 255) continue;
    if (kFields[f].numbersFromZero && value < 0) continue;
    const int16_t moved = maps[f](value);
    if (moved == value) continue;
    value = moved;
    changed = true;
  }
  return changed;
}

// Events already looked at, by address. Events lie close together in memory, in about the order
// of the lists, so one bit per possible place over their span is small and is walked nearly in
// order; where they lie too far apart for that, a table of addresses is used.
class SeenEvents {
 public:
  explicit SeenEvents(const NoteList& events) {
    size_t count = 0;
    for (const auto& event : events) {
        if (!event) continue;
        const uintptr_t a = Address(event.get());
        low_ = count == 0 ? a : std::min(low_, a);
        high_ = count == 0 ? a : std::max(high_, a);
        ++count;
    }
    const uintptr_t places = count == 0 ? 0 : (high_ - low_) / kGrain + 1;
    if (places <= uintptr_t{64} * (count + 64))
      bits_.assign(static_cast<size_t>(places / 64 + 1), 0);
    else
      slots_.assign(std::bit_ceil(2 * count + 2), nullptr);
  }

  // False when the event was there already.
  bool Insert(const clsNote* event) {
    if (!bits_.empty()) {
      const uintptr_t place = (Address(event) - low_) / kGrain;
      uint64_t& word = bits_[static_cast<size_t>(place / 64)];
      const uint64_t bit = uint64_t{1} << (place % 64);
      if (word & bit) return false;
      word |= bit;
      return true;
    }
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(event) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == event) return false;
      if (!slots_[i]) {
        slots_[i] = event;
        return true;
      }
    }
  }

 private:
  // Events do not overlap, so no two start within one record of each other.
  static constexpr uintptr_t kGrain = sizeof(clsNote);
  static uintptr_t Address(const clsNote* event) { return reinterpret_cast<uintptr_t>(event); }
  static size_t Hash(const clsNote* event) {
    uint64_t x = Address(event);
    x = (x ^ (x >> 31)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(x ^ (x >> 29));
  }

  uintptr_t low_ = 0, high_ = 0;
  std::vector<uint64_t> bits_;
  std::vector<const clsNote*> slots_;
};

}  // namespace

void RemapNotes(Conversion& conv, const DefinitionRegistry& definitions, TrackCollection& Tracks) {
  std::vector<NumberMap> maps;
  for (const auto& kf : kFields) maps.push_back(NewNumbers(definitions, kf.kind));
  // Each track made its own events, so no event is in two tracks.
  ForEachTrack(conv, Tracks.size(), [&](Conversion& trackConv, size_t i) {
    clsTrack& track = Tracks[i];
    SeenEvents seen(track.colNote);  // an event listed twice still moves once
    bool changed = false;
    for (auto& event : track.colNote)
      if (event && seen.Insert(event.get()) && RemapEvent(*event, maps)) changed = true;
    // A track that keeps its source text cannot follow the new numbers.
    if (changed && !Contains(trackConv.settings().CompileTrack, track.Trk))
      trackConv.AddError("トラック" + track.Trk + "の定義番号が変わりました。CompileTrackに" + track.Trk +
                         "を加えてください");
  });
}

}  // namespace vivivav
