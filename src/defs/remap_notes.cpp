#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/conversion.h"
#include "core/track_work.h"
#include "defs/registry.h"

namespace vivivav {

namespace {

// The event field that refers to a packed kind. 255 is "off" in EP, MP, EN and VR; v and E below 0
// are direct volumes and tones, never definition numbers. "@vr" names an "@v" envelope too.
struct KindField {
  std::string_view kind;
  int16_t clsNote::*field;
  bool offAt255;
  bool numbersFromZero;
};

constexpr KindField kFields[] = {
    {"@EP", &clsNote::EP, true, false}, {"@MP", &clsNote::MP, true, false}, {"@EN", &clsNote::EN, true, false},
    {"@v", &clsNote::v, false, true},   {"@v", &clsNote::VR, true, true},   {"@", &clsNote::E, false, true},
};

// Number as written -> number after packing; only numbers that move are in it. Looked up for
// every event: numbers in a short span are read from a table, others from a sorted array.
class NumberMap {
 public:
  void Add(int16_t from, int16_t to) { moves_.emplace_back(from, to); }
  // Sorts; of several entries for one number the first added stays. Numbers that `skipped`
  // says are never definition numbers are then left out: events keep them as they are.
  template <class Skipped>
  void Finish(Skipped skipped) {
    std::stable_sort(moves_.begin(), moves_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    moves_.erase(
        std::unique(moves_.begin(), moves_.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
        moves_.end());
    std::erase_if(moves_, [&](const auto& m) { return m.first == m.second || skipped(m.first); });
    if (moves_.empty()) return;
    low_ = moves_.front().first;
    high_ = moves_.back().first;
    if (high_ - low_ >= kTableSpan) return;
    table_.resize(static_cast<size_t>(high_ - low_) + 1);
    for (size_t i = 0; i < table_.size(); ++i) table_[i] = static_cast<int16_t>(low_ + static_cast<int32_t>(i));
    for (const auto& [from, to] : moves_) table_[static_cast<size_t>(from - low_)] = to;
  }
  bool empty() const { return moves_.empty(); }
  // No number moves to one that moves on.
  bool EndsWhereItGoes() const {
    return std::all_of(moves_.begin(), moves_.end(), [&](const auto& m) { return (*this)(m.second) == m.second; });
  }
  // The new number, or `value` itself when it does not move.
  int16_t operator()(int16_t value) const {
    if (value < low_ || value > high_) return value;
    if (!table_.empty()) return table_[static_cast<size_t>(value - low_)];
    auto it =
        std::lower_bound(moves_.begin(), moves_.end(), value, [](const auto& m, int16_t v) { return m.first < v; });
    return it != moves_.end() && it->first == value ? it->second : value;
  }

 private:
  static constexpr int32_t kTableSpan = 4096;
  std::vector<std::pair<int16_t, int16_t>> moves_;
  int32_t low_ = 1, high_ = 0;  // the span of numbers that move; empty until Finish finds some
  std::vector<int16_t> table_;
};

// Each old number goes to the first definition, in collected order, that lists it.
NumberMap NewNumbers(const DefinitionRegistry& definitions, const KindField& kf) {
  NumberMap map;
  for (const auto& d : definitions)
    if (d->sType == kf.kind)
      for (int16_t old : d->colOLDIndex) map.Add(old, d->index);
  map.Finish([&](int16_t n) { return (kf.offAt255 && n == 255) || (kf.numbersFromZero && n < 0); });
  return map;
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
      const uintptr_t a = Address(event);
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

// The numbers of the fields as an event holds them, and where they move: the track state is
// copied into every event, so neighbours nearly always hold the same ones and the last are kept.
template <size_t... F>
class FieldMoves {
 public:
  explicit FieldMoves(const std::vector<NumberMap>& maps) : maps_(maps) {}
  // False when no field of the event moves.
  bool Look(const clsNote& event) {
    // Compared field by field: a compare of whole arrays is not inlined and costs more than it saves.
    if (looked_ && ((event.*kFields[F].field == from_[F]) && ...)) return moves_;
    looked_ = true;
    ((from_[F] = event.*kFields[F].field), ...);
    ((to_[F] = maps_[F](from_[F])), ...);
    moves_ = !((to_[F] == from_[F]) && ...);
    return moves_;
  }
  // Gives the event the numbers Look found for it.
  void Move(clsNote& event) const { ((event.*kFields[F].field = to_[F]), ...); }

 private:
  const std::vector<NumberMap>& maps_;
  bool looked_ = false, moves_ = false;
  int16_t from_[sizeof...(F)] = {}, to_[sizeof...(F)] = {};
};

template <size_t... F>
FieldMoves<F...> MovesOfFields(const std::vector<NumberMap>& maps, std::index_sequence<F...>) {
  return FieldMoves<F...>(maps);
}

}  // namespace

struct NoteRenumbering::Maps {
  std::vector<NumberMap> byField;
  // No number moves to one that moves on: an event met again after it moved stays as it is.
  bool settled = false;
};

NoteRenumbering::NoteRenumbering(const DefinitionRegistry& definitions) {
  auto maps = std::make_unique<Maps>();
  for (const auto& kf : kFields) maps->byField.push_back(NewNumbers(definitions, kf));
  maps->settled =
      std::all_of(maps->byField.begin(), maps->byField.end(), [](const NumberMap& m) { return m.EndsWhereItGoes(); });
  maps_ = std::move(maps);
}

NoteRenumbering::~NoteRenumbering() = default;

bool NoteRenumbering::empty() const {
  return std::all_of(maps_->byField.begin(), maps_->byField.end(), [](const NumberMap& m) { return m.empty(); });
}

void NoteRenumbering::Apply(Conversion& trackConv, clsTrack& track, bool mayListTwice) const {
  if (empty()) return;
  auto moves = MovesOfFields(maps_->byField, std::make_index_sequence<std::size(kFields)>());
  // Every field of the event is looked up by its value as the source left it and moved once, so a
  // reference never moves on to a definition it did not name. Where an event may be listed twice
  // and numbers move on, an event that moves is marked seen, so that another place of it in the
  // list leaves it alone; one that does not move would not move there either.
  std::optional<SeenEvents> seen;
  if (mayListTwice && !maps_->settled) seen.emplace(track.colNote);
  const clsNote* changed = nullptr;  // the first event whose number changed
  for (const NotePtr event : track.colNote) {
    if (!event || !moves.Look(*event)) continue;
    if (seen && !seen->Insert(event)) continue;
    moves.Move(*event);
    if (!changed) changed = event;
  }
  // A track that keeps its source text cannot follow the new numbers.
  if (changed && !Contains(trackConv.settings().CompileTrack, track.Trk))
    trackConv.ReportAt(MessageId::DefinitionNumbersChanged, {std::string(track.Trk)}, *changed);
}

void RemapNotes(Conversion& conv, const DefinitionRegistry& definitions, TrackCollection& Tracks) {
  const NoteRenumbering renumbering(definitions);
  // Each track made its own events, so no event is in two tracks; a track's list may hold one twice.
  if (!renumbering.empty())
    ForEachTrack(conv, Tracks.size(),
                 [&](Conversion& trackConv, size_t i) { renumbering.Apply(trackConv, Tracks[i], true); });
}

}  // namespace vivivav
