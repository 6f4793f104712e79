// Positions and measures of a track's events, counting every pass of its loops.
#include "output/frame_calc.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/conversion.h"
#include "core/note.h"
#include "music/length.h"

namespace vivivav {

namespace {

// Running positions stay far inside 64 bits however often loops multiply them; positions that do
// not fit 32 bits saturate (and are reported once).
constexpr int64_t kFar = int64_t{1} << 60;
// The ticks whose positions fit 32 bits.
constexpr int64_t kNear = int64_t{kTicksPerPosition} * std::numeric_limits<int32_t>::max();

int64_t Clamp(int64_t x) { return std::clamp(x, -kFar, kFar); }

int64_t MulClamp(int64_t a, int64_t b) {
  if (a == 0 || b == 0) return 0;
  if (std::llabs(a) > kFar / std::llabs(b)) return (a < 0) != (b < 0) ? -kFar : kFar;
  return Clamp(a * b);
}

struct LoopLevel {
  int64_t start = 0;  // running position at the "["
  int64_t body = 0;   // ticks of one pass
  int64_t head = 0;   // ticks of the part before a "|"
  bool broken = false;
};

// The count after "]": plain digits. A missing or unreadable count is reported and the loop
// timed as played twice, the usual reading of a bare loop.
int64_t LoopCount(Conversion& conv, const clsNote& close) {
  const std::string_view a = close.Val1;
  if (a.empty()) {
    conv.ReportAt(MessageId::LoopCountMissing, {}, close);
    return 2;
  }
  const size_t digits = a[0] == '+' ? 1 : 0;
  const bool plain =
      a.size() > digits && std::all_of(a.begin() + digits, a.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  if (!plain) {
    conv.ReportAt(MessageId::LoopCountInvalid, {std::string(a)}, close);
    return 2;
  }
  int64_t n = 0;
  for (size_t i = digits; i < a.size(); ++i) n = n > kFar / 10 ? kFar : std::min(n * 10 + (a[i] - '0'), kFar);
  return n;
}

// A note's ticks follow from its length and the default length alone, and a song has few pairs
// of them, read for nearly every note: each pair is measured once per track, a pair of short
// texts then found by their two words, a pair with a long text (a tied length) by its texts.
class TicksOfLengths {
 public:
  int64_t Of(const clsNote& note) {
    if (note.Length.IsShort() && note.l.IsShort()) [[likely]] {
      // A short text's key is its word, which is never 0: a slot of key 0 is free.
      const uint64_t length = note.Length.Key(), defaultLength = note.l.Key();
      const Slot& slot = slots_[SlotOf(length, defaultLength)];
      if (slot.length == length && slot.defaultLength == defaultLength) [[likely]]
        return slot.ticks;
    }
    return Find(note);
  }

 private:
  struct Slot {
    uint64_t length = 0;
    uint64_t defaultLength = 0;
    int64_t ticks = 0;
  };

  // A pair not in its first slot, or a long text.
  int64_t Find(const clsNote& note) {
    if (!note.Length.IsShort() || !note.l.IsShort()) {
      // The two texts, apart: no length holds a NUL.
      longKey_.assign(note.Length.text()).append(1, '\0').append(note.l.text());
      const auto [slot, made] = longPairs_.try_emplace(longKey_, 0);
      if (made) slot->second = note.lLen();
      return slot->second;
    }
    const uint64_t length = note.Length.Key(), defaultLength = note.l.Key();
    for (size_t i = SlotOf(length, defaultLength);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.length == length && slot.defaultLength == defaultLength) return slot.ticks;
      if (slot.length == 0) break;
    }
    const int64_t ticks = note.lLen();
    if (4 * (used_ + 1) > slots_.size()) Rehash(2 * slots_.size());
    Place({length, defaultLength, ticks});
    ++used_;
    return ticks;
  }
  size_t SlotOf(uint64_t length, uint64_t defaultLength) const {
    return static_cast<size_t>(((length ^ (defaultLength * 0x9E3779B97F4A7C15u)) * 0xBF58476D1CE4E5B9u) >> 40) & mask_;
  }
  void Place(const Slot& slot) {
    size_t i = SlotOf(slot.length, slot.defaultLength);
    while (slots_[i].length != 0) i = (i + 1) & mask_;
    slots_[i] = slot;
  }
  void Rehash(size_t size) {
    std::vector<Slot> old(size);
    old.swap(slots_);
    mask_ = size - 1;
    for (const Slot& slot : old)
      if (slot.length != 0) Place(slot);
  }

  std::vector<Slot> slots_ = std::vector<Slot>(64);  // a power of two, at most a quarter used
  size_t mask_ = 63;
  size_t used_ = 0;
  std::unordered_map<std::string, int64_t> longPairs_;
  std::string longKey_;  // kept, so that a key of any size is built without a new string
};

// Where the next event starts, and the last note placed. The placing keeps it in a local of its
// own, which the rare loop marks get and give back by value.
struct Running {
  int64_t ticks = 0;
  int32_t position = 0;  // of ticks
  clsNote* last = nullptr;
};

// What placing an event with a command did.
struct Marked {
  Running at;
  uint8_t flags = 0;
  bool inLoop = false;  // a loop is open after it
};

// The loops open around the running place, in the order of their opens, and the positions.
class LoopPass {
 public:
  LoopPass(Conversion& conv, std::vector<Loop>& loops) : conv_(conv), loops_(loops) {}

  // Nearly every position fits 32 bits; only the others need the check and the message.
  int32_t PositionOf(int64_t ticks) {
    const int64_t position = ticks / kTicksPerPosition;
    if (position >= -std::numeric_limits<int32_t>::max() && position <= std::numeric_limits<int32_t>::max()) [[likely]]
      return static_cast<int32_t>(position);
    return FarPosition(ticks);
  }

  // A note inside the loops.
  void AddNote(int64_t ticks) { AddToLevel(levels_.back(), ticks); }

  // An event at `k` that has a command text: loop marks are one or two characters.
  Marked Mark(const clsNote& e, size_t k, Running at) {
    Marked marked{at};
    const std::string_view s = e.str;
    if (s == "|:") {
      marked.flags = kOpensLoop;
      Open(k);
    } else if (s == ":|") {
      marked.flags = kClosesLoop;
      CloseLast(k);
    } else if (s.size() == 1) {
      switch (s[0]) {
        case '[':
          marked.flags = kOpensLoop;
          Open(k);
          levels_.push_back(LoopLevel{at.ticks});
          break;
        case ']':
          marked.flags = kClosesLoop;
          CloseLast(k);
          Close(e, marked.at);
          break;
        case '|':
          if (!levels_.empty()) levels_.back().broken = true;
          break;
        default:
          break;
      }
    }
    marked.inLoop = !levels_.empty();
    return marked;
  }

 private:
  static void AddToLevel(LoopLevel& level, int64_t ticks) {
    level.body = Clamp(level.body + ticks);
    if (!level.broken) level.head = Clamp(level.head + ticks);
  }

  // Pairing: a close pairs with the nearest open before it that is not closed yet.
  void Open(size_t k) {
    open_.push_back(loops_.size());
    loops_.push_back({k, kUnclosed});
  }
  void CloseLast(size_t k) {
    if (open_.empty()) return;
    loops_[open_.back()].close = static_cast<ptrdiff_t>(k);
    open_.pop_back();
  }

  // Timing: the passes of a "[ ]" loop.
  void Close(const clsNote& e, Running& at) {
    if (levels_.empty()) {
      conv_.ReportAt(MessageId::LoopCloseWithoutOpen, {std::string(e.Val1)}, e);
      return;
    }
    const LoopLevel level = levels_.back();
    levels_.pop_back();
    const int64_t n = LoopCount(conv_, e);
    at.ticks = Clamp(at.ticks + MulClamp(level.body, n - 2) + level.head);
    at.position = PositionOf(at.ticks);
    if (at.last) at.last->PosEd = at.position;
    // An inner loop counts in the loop around it with all its passes.
    if (!levels_.empty()) AddToLevel(levels_.back(), at.ticks - level.start);
  }

  int32_t FarPosition(int64_t ticks) {
    if (!reported_ && std::llabs(ticks / kTicksPerPosition) > std::numeric_limits<int32_t>::max()) {
      reported_ = true;
      conv_.ReportAt(MessageId::SongLengthOutOfRange, {Dec(ticks / kWholeNoteTicks)}, MessagePlace{});
    }
    return TicksToPosition(ticks);
  }

  Conversion& conv_;
  std::vector<Loop>& loops_;
  std::vector<size_t> open_;       // places in loops_ of the loops not closed yet
  std::vector<LoopLevel> levels_;  // the "[" loops: any depth, each level has its own break flag
  bool reported_ = false;
};

// The measure of a position and its place in it, truncated as the division is. Most events
// start and end inside the measure of the one before them, which then answers without dividing.
class MeasureOfPositions {
 public:
  struct Place {
    int32_t measure;
    int32_t offset;
  };

  Place Of(int64_t position) {
    if (static_cast<uint64_t>(position - barStart_) < kPositionsPerMeasure) [[likely]]
      return {measure_, static_cast<int32_t>(position - barStart_)};
    const Place place{static_cast<int32_t>(position / kPositionsPerMeasure),
                      static_cast<int32_t>(position % kPositionsPerMeasure)};
    // Below 0 the truncation rounds up: such a measure is not kept.
    if (position >= 0) {
      barStart_ = position - place.offset;
      measure_ = place.measure;
    }
    return place;
  }

 private:
  int64_t barStart_ = 0;  // the measure kept: [barStart_, barStart_ + kPositionsPerMeasure)
  int32_t measure_ = 0;
};

// The measures of an event from `st` to `ed`; kBarLine where it has a bar line.
inline uint8_t SetMeasures(clsNote& e, int64_t st, int64_t ed, MeasureOfPositions& measures) {
  const MeasureOfPositions::Place start = measures.Of(st);
  e.MeasSt = start.measure;
  if (st == ed) {
    e.MeasEd = start.measure;
    e.MeasEnd = 0;
    return 0;
  }
  const MeasureOfPositions::Place end = measures.Of(ed);
  // The measure of the last position inside the event.
  e.MeasEd = ed > 0 ? end.measure - (end.offset == 0) : static_cast<int32_t>((ed - 1) / kPositionsPerMeasure);
  if (end.measure == start.measure) {
    e.MeasEnd = 0;
    return 0;
  }
  e.MeasEnd = end.offset != 0 ? end.offset : -1;
  return kBarLine;
}

// The measures of the events from `first` to `last` again, in order, and their flags' kBarLine.
// A loop's bar-line status moves behind its close, and behind each of several closes in a row,
// so the events are measured from the last one before `first` that is no "]".
void Remeasure(NotePtr* events, uint8_t* flags, size_t first, size_t last, MeasureOfPositions& measures) {
  auto hands = [&](size_t k) { return (flags[k] & kClosesLoop) && k > 0 && events[k]->str == "]"; };
  while (hands(first)) --first;
  for (size_t k = first; k <= last; ++k) {
    clsNote& e = *events[k];
    SetMeasures(e, e.PosSt, e.PosEd, measures);
    if (hands(k)) {
      e.MeasEnd = events[k - 1]->MeasEnd;
      events[k - 1]->MeasEnd = 0;
    }
  }
  for (size_t k = first; k <= last; ++k)
    flags[k] = static_cast<uint8_t>((flags[k] & ~kBarLine) | (events[k]->MeasEnd != 0 ? kBarLine : 0));
}

}  // namespace

PlacedEvents PlaceEventsAndLoops(Conversion& conv, NoteList& list) {
  NotePtr* const events = list.data();
  const size_t count = list.size();
  PlacedEvents placed;
  placed.flags.resize(count);
  uint8_t* const flags = placed.flags.data();
  LoopPass loops(conv, placed.loops);
  TicksOfLengths ticks;
  MeasureOfPositions measures;
  Running at;
  bool inLoop = false;
  size_t lastNote = 0;  // the place of at.last
  for (size_t k = 0; k < count; ++k) {
    PrefetchEvent(events, count, k + kPrefetchDistance);
    clsNote& e = *events[k];
    uint8_t f = 0;
    const int32_t st = at.position;
    if (e.IsNote()) [[likely]] {
      const int64_t len = ticks.Of(e);
      at.ticks += len;  // cannot overflow: far positions stay below kFar, lengths below 32 bits
      // Nearly every place is well inside the range of positions, where it needs no clamp.
      if (static_cast<uint64_t>(at.ticks + kNear) <= 2 * static_cast<uint64_t>(kNear)) [[likely]] {
        at.position = static_cast<int32_t>(at.ticks / kTicksPerPosition);
      } else {
        at.ticks = Clamp(at.ticks);
        at.position = loops.PositionOf(at.ticks);
      }
      at.last = &e;
      lastNote = k;
      if (inLoop) loops.AddNote(len);
      f = kNoteEvent;
    }
    e.PosSt = st;
    e.PosEd = at.position;
    f |= SetMeasures(e, st, at.position, measures);
    // Most events are notes with no command at all.
    if (!e.str.empty()) [[unlikely]] {
      const Marked marked = loops.Mark(e, k, at);
      at = marked.at;
      inLoop = marked.inLoop;
      f |= marked.flags;
      // A close moves the end of the last note before it, and its bar-line status moves: the
      // events since that note are measured again.
      if (marked.flags & kClosesLoop) {
        flags[k] = f;
        Remeasure(events, flags, at.last ? lastNote : k, k, measures);
        f = flags[k];
      }
    }
    flags[k] = f;
  }
  return placed;
}

std::vector<uint8_t> PlaceEvents(Conversion& conv, NoteList& events) {
  return std::move(PlaceEventsAndLoops(conv, events).flags);
}

void clsTrack::frameCalc(Conversion& conv) { PlaceEvents(conv, colNote); }

}  // namespace vivivav
