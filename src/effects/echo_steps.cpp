#include "effects/echo_steps.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "effects/echo.h"
#include "effects/memo_slot.h"
#include "music/length.h"

namespace vivivav {

namespace {

using StepRuns = std::vector<StepRun>;

// The steps of each note as the melody plays them: those that sound, then those cut off. A rest
// is tied to whatever sounded before it in the group.
void MelodyRuns(const std::vector<EchoNote>& notes, StepRuns& melody) {
  melody.clear();
  melody.reserve(2 * notes.size());
  for (const auto& A : notes) {
    clsNote& n = *A.note;
    const bool rest = n.Note == "r";
    StepRun run{&n, &n, n.v, n.index, static_cast<int16_t>(rest ? 1 : 0), A.id, A.sounding};
    if (rest && !melody.empty()) {
      run.index = melody.back().index;
      run.id = melody.back().id;
    }
    if (A.sounding > 0) melody.push_back(run);
    run.Upd = 1;
    run.count = A.cutting;
    if (A.cutting > 0) melody.push_back(run);
  }
}

// Walks the echo step by step, a run at a time. The echo plays the melody's runs `wait` steps
// late and sounds its first step until then; its volume is set by the caller.
struct EchoCursor {
  const StepRuns& runs;
  int64_t wait;  // steps of the first run still to sound before the runs themselves
  size_t e = 0;
  int64_t used = 0;  // steps of run e already passed

  const StepRun& Run() const { return wait > 0 ? runs.front() : runs[e]; }
  int64_t LeftInRun() const { return wait > 0 ? wait : runs[e].count - used; }
  void Advance(int64_t n) {
    while (n > 0) {
      const int64_t t = std::min(n, LeftInRun());
      n -= t;
      if (wait > 0) {
        wait -= t;
        continue;
      }
      used += t;
      if (used == runs[e].count) {
        ++e;
        used = 0;
      }
    }
  }
};

// A silent step takes the echo's pitch and volume; over an echo rest it keeps its own pitch.
void TakeEcho(StepRun& step, const StepRun& echo, std::optional<int16_t> echoVolume) {
  if (echo.pitch->Note != "r") step.pitch = echo.pitch;
  step.v = echoVolume.value_or(echo.v);
}

bool SamePitch(const clsNote* a, const clsNote* b) { return a == b || (a->Note == b->Note && a->Oct == b->Oct); }

// The joined note of `steps` steps of `last`, in `slot` when one is given (its event `src`
// itself, or an event no one reads), else in a new event of the store.
NotePtr JoinedNote(EventStore& store, NotePtr slot, const StepRun& last, int64_t steps, int32_t unit,
                   EchoLengthTexts& lengths) {
  // As Copyto makes a copy into a new event: every field but the working ones (positions,
  // LoopOut), which a new event has fresh. Copied whole, the record needs no field by field.
  NotePtr note = slot;
  if (!note)
    note = store.Make(*last.src);
  else if (note != last.src)
    *note = *last.src;
  note->LoopOut = 0;
  note->MeasSt = note->MeasEd = note->MeasEnd = note->PosSt = note->PosEd = 0;
  note->Note = last.pitch->Note;
  note->Oct = last.pitch->Oct;
  note->v = last.v;
  note->index = last.index;
  note->Upd = last.Upd;
  const int64_t ticks = std::min<int64_t>(steps * unit, std::numeric_limits<int32_t>::max());
  note->Length = lengths.Of(static_cast<int32_t>(ticks));
  return note;
}

// The group's new list: each note event gives way to the joined notes of its steps, the other
// events stay in their places with Q 8.
class GroupOutput {
 public:
  // `out` is filled anew.
  GroupOutput(const NoteList& group, NoteList& out, size_t joinedAtMost) : group_(group), out_(out) {
    out_.clear();
    out_.reserve(group.size() + joinedAtMost);
  }
  // Joined notes come in order of `id` (step ids never decrease, a rest taking the id before it).
  void Place(int32_t id, NotePtr note) {
    PassEventsBefore(static_cast<size_t>(id));
    note->Q = 8;
    out_.push_back(note);
  }
  void Finish() { PassEventsBefore(group_.size() + 1); }

 private:
  // Events at positions before `id`; the notes among them have all their joined notes placed.
  void PassEventsBefore(size_t id) {
    for (; next_ + 1 < id; ++next_) {
      const NotePtr ev = group_[next_];
      if (ev->IsNote()) continue;
      ev->Q = 8;
      out_.push_back(ev);
    }
  }

  const NoteList& group_;
  size_t next_ = 0;  // events before this 0-based position are passed
  NoteList& out_;
};

// Equal neighbouring steps of one event become one note, made from the last of them. Every step
// is a note (the melody's and the echo's pitches are notes), so steps are equal when their
// pitch, volume and event are.
class StepJoiner {
 public:
  StepJoiner(EventStore& store, GroupOutput& out, int32_t unit, EchoLengthTexts& lengths, EchoRoom* room,
             NoteList& reused)
      : store_(store), out_(out), unit_(unit), lengths_(lengths), room_(room), reused_(reused) {
    reused_.clear();
  }
  void Add(const StepRun& piece, int64_t count) {
    if (open_ && !(piece.v == last_.v && piece.id == last_.id && SamePitch(piece.pitch, last_.pitch))) Flush();
    last_ = piece;
    steps_ += count;
    open_ = true;
  }
  void Flush() {
    if (!open_) return;
    out_.Place(last_.id, JoinedNote(store_, Slot(), last_, steps_, unit_, lengths_));
    steps_ = 0;
    open_ = false;
  }

 private:
  // Where the joined note goes when it need not be a new event. The event it is made from can
  // hold it: a later joined note of that event copies it again, which gives the same note, for
  // what a joined note changes each sets anew. But steps read an event's pitch (the echo's pitch
  // is an earlier event's), so only a note of its own pitch takes its event's place. Joined notes
  // come in the order of their events.
  NotePtr Slot() {
    if (!room_) return nullptr;
    if (room_->notes && (reused_.empty() || reused_.back() != last_.src) && SamePitch(last_.pitch, last_.src)) {
      reused_.push_back(last_.src);
      return last_.src;
    }
    if (room_->spare.empty()) return nullptr;
    const NotePtr spare = room_->spare.back();
    room_->spare.pop_back();
    return spare;
  }

  EventStore& store_;
  GroupOutput& out_;
  int32_t unit_;
  EchoLengthTexts& lengths_;
  EchoRoom* room_;
  NoteList& reused_;
  bool open_ = false;
  StepRun last_;
  int64_t steps_ = 0;
};

// The notes of a rewritten group that did not become joined notes: no list holds them now.
void SpareUnused(const std::vector<EchoNote>& notes, const NoteList& reused, NoteList& spare) {
  size_t r = 0;  // reused notes are in the order of the group's
  for (const EchoNote& A : notes) {
    if (r < reused.size() && reused[r] == A.note)
      ++r;
    else
      spare.push_back(A.note);
  }
}

// The melody's steps with the silent ones filled from the echo, joined as they come.
void FillAndJoin(const StepRuns& melody, int64_t waitSteps, std::optional<int16_t> echoVolume, StepJoiner& join) {
  EchoCursor at{melody, waitSteps};
  for (const auto& m : melody) {
    if (m.Upd != 1) {
      join.Add(m, m.count);
      at.Advance(m.count);
      continue;
    }
    for (int64_t left = m.count; left > 0;) {
      const int64_t take = std::min(left, at.LeftInRun());
      StepRun piece = m;
      TakeEcho(piece, at.Run(), echoVolume);
      join.Add(piece, take);
      at.Advance(take);
      left -= take;
    }
  }
}

}  // namespace

const SharedText& EchoLengthTexts::Of(int32_t ticks) {
  // Tick counts are mostly multiples of large powers of two: mix them before taking a slot.
  Slot& slot = slots_[(static_cast<uint32_t>(ticks) * 2654435761u) >> (32 - kBits)];
  if (!slot.made || slot.ticks != ticks) slot = {true, ticks, SharedText(TicksToLength(ticks))};
  return slot.text;
}

std::string DelayName(int16_t DL) { return "@DL" + Dec(DL); }

int32_t EchoNoteTicks::Of(const clsNote& note) {
  // Only short texts are remembered: their words are the whole key.
  if (!note.Length.IsShort() || !note.l.IsShort()) return note.lLen();
  Slot& slot = slots_[MemoSlot(note.Length.Key() * 31 + note.l.Key(), slots_.size())];
  if (!slot.made || slot.length != note.Length || slot.l != note.l) slot = {true, note.Length, note.l, note.lLen()};
  return slot.ticks;
}

std::vector<EchoNote>& GroupNotes(const NoteList& group, EchoMemo& memo) {
  std::vector<EchoNote>& notes = memo.notes;
  notes.clear();
  notes.reserve(group.size());
  for (size_t j = 1; j <= group.size(); ++j) {
    clsNote& ev = *group[j - 1];
    if (ev.IsNote()) notes.push_back({&ev, static_cast<int32_t>(j), memo.ticks.Of(ev), 0, 0});
  }
  return notes;
}

void NumberGroupEvents(const NoteList& group) {
  for (size_t j = 1; j <= group.size(); ++j) group[j - 1]->index = static_cast<int16_t>(j);
}

int32_t NotesGcd(int32_t g, const std::vector<EchoNote>& notes) {
  // Most notes are multiples of the divisor found so far.
  for (const auto& n : notes)
    if (g <= 0 || n.ticks % g != 0) g = Gcd(n.ticks, g);
  return g;
}

void RewriteEchoGroup(clsDelay& group, const std::vector<EchoNote>& notes, int32_t unit, int64_t waitSteps,
                      std::optional<int16_t> echoVolume) {
  EchoMemo& memo = group.Memo();
  StepRuns& melody = memo.melody;
  MelodyRuns(notes, melody);
  if (melody.empty()) return;
  // A silent run is split where an echo run ends: at most one more piece per run, and one for the wait.
  GroupOutput out(group.colNote, memo.rewritten, 2 * melody.size() + 1);
  StepJoiner join(group.Store(), out, unit, memo.lengths, group.room, memo.reused);
  FillAndJoin(melody, waitSteps, echoVolume, join);
  join.Flush();
  out.Finish();
  group.colNote.swap(memo.rewritten);
  if (group.room && group.room->notes) SpareUnused(notes, memo.reused, group.room->spare);
}

bool HasNoteWithoutLength(const std::vector<EchoNote>& notes) {
  return std::any_of(notes.begin(), notes.end(), [](const EchoNote& n) { return n.ticks <= 0; });
}

int16_t CountField(int64_t count) {
  return static_cast<int16_t>(
      std::clamp<int64_t>(count, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

}  // namespace vivivav
