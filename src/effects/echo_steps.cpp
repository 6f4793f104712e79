#include "effects/echo_steps.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "effects/echo.h"
#include "music/length.h"

namespace vivivav {

namespace {

// `count` equal unit steps. `id` is the group position of the event the steps belong to; it is
// what `index` says, kept in 32 bits so that a group of any size keeps its events apart.
struct StepRun {
  clsNote step;
  int32_t id = 0;
  int64_t count = 0;
};
using StepRuns = std::vector<StepRun>;

struct Slices {
  StepRuns main, echo;
};

void AddRun(StepRuns& runs, const clsNote& step, int32_t id, int64_t count) {
  if (count <= 0) return;
  StepRun run;
  step.Copyto(run.step);
  run.id = id;
  run.count = count;
  runs.push_back(std::move(run));
}

// `count` unit steps of A as the melody plays them, and as the echo does; a rest is tied to
// whatever sounded before it in the group.
void AddPieces(Slices& s, const EchoNote& A, const SharedText& unitText, int32_t count, bool cut,
               std::optional<int16_t> echoVolume) {
  if (count <= 0) return;
  clsNote piece;
  A.note->Copyto(piece);
  piece.Length = unitText;
  const bool rest = piece.Note == "r";
  piece.Upd = (cut || rest) ? 1 : 0;
  int32_t id = A.id;
  if (rest && !s.main.empty()) {
    piece.index = s.main.back().step.index;
    id = s.main.back().id;
  }
  AddRun(s.main, piece, id, count);
  if (echoVolume) piece.v = *echoVolume;  // SetVol(DelayVol), worked out once per group
  AddRun(s.echo, piece, id, count);
}

Slices Slice(const std::vector<EchoNote>& notes, int32_t unit, const std::string& DelayVol) {
  Slices s;
  const SharedText unitText(TicksToLength(unit));
  const std::optional<int16_t> echoVolume = EchoVolume(DelayVol);
  for (const auto& A : notes) {
    AddPieces(s, A, unitText, A.sounding, false, echoVolume);
    AddPieces(s, A, unitText, A.cutting, true, echoVolume);
  }
  return s;
}

// A silent step takes the echo's pitch and volume; over an echo rest it keeps its own pitch.
void TakeEcho(clsNote& step, const clsNote& echo) {
  if (echo.Note != "r") {
    step.Oct = echo.Oct;
    step.Note = echo.Note;
  }
  step.v = echo.v;
}

// Walks the echo list step by step, a run at a time.
struct EchoCursor {
  const StepRuns& runs;
  size_t e = 0;
  int64_t used = 0;  // steps of run e already passed

  int64_t LeftInRun() const { return runs[e].count - used; }
  void Advance(int64_t n) {
    while (n > 0) {
      const int64_t t = std::min(n, LeftInRun());
      used += t;
      n -= t;
      if (used == runs[e].count) {
        ++e;
        used = 0;
      }
    }
  }
};

// The main steps with the silent ones filled from the echo list, as runs.
StepRuns FillGaps(const StepRuns& main, const StepRuns& echo) {
  StepRuns filled;
  EchoCursor at{echo};
  for (const auto& m : main) {
    if (m.step.Upd != 1) {
      filled.push_back(m);
      at.Advance(m.count);
      continue;
    }
    for (int64_t left = m.count; left > 0;) {
      const int64_t take = std::min(left, at.LeftInRun());
      AddRun(filled, m.step, m.id, take);
      TakeEcho(filled.back().step, echo[at.e].step);
      at.Advance(take);
      left -= take;
    }
  }
  return filled;
}

// TicksToLength as a shared text, remembered per length: a song joins many notes of few lengths.
const SharedText& LengthText(int32_t ticks) {
  struct Slot {
    bool made = false;
    int32_t ticks = 0;
    SharedText text;
  };
  thread_local std::array<Slot, 256> slots;
  Slot& slot = slots[static_cast<uint32_t>(ticks) % slots.size()];
  if (!slot.made || slot.ticks != ticks) slot = {true, ticks, SharedText(TicksToLength(ticks))};
  return slot.text;
}

NotePtr JoinedNote(const StepRun& last, int64_t steps, int32_t unit) {
  auto note = std::make_shared<clsNote>();
  last.step.Copyto(*note);
  const int64_t ticks = std::min<int64_t>(steps * unit, std::numeric_limits<int32_t>::max());
  note->Length = LengthText(static_cast<int32_t>(ticks));
  return note;
}

// A joined note and the group position of the event it belongs to.
struct Joined {
  int32_t id;
  NotePtr note;
};

// Equal neighbouring steps of one event become one note. Step ids never decrease (a rest takes
// the id before it), so the notes come in order of group position.
std::vector<Joined> Join(const StepRuns& steps, int32_t unit) {
  std::vector<Joined> joined;
  int64_t h = 0;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (i > 0) {
      const StepRun& prev = steps[i - 1];
      if (!steps[i].step.CheckNote(prev.step) || steps[i].id != prev.id) {
        joined.push_back({prev.id, JoinedNote(prev, h, unit)});
        h = 0;
      }
    }
    h += steps[i].count;
  }
  joined.push_back({steps.back().id, JoinedNote(steps.back(), h, unit)});
  return joined;
}

}  // namespace

std::string DelayName(int16_t DL) { return "@DL" + Dec(DL); }

std::vector<EchoNote> NumberGroupEvents(const NoteList& group) {
  std::vector<EchoNote> notes;
  for (size_t j = 1; j <= group.size(); ++j) {
    clsNote& ev = *group[j - 1];
    ev.index = static_cast<int16_t>(j);
    if (ev.IsNote()) notes.push_back({group[j - 1], static_cast<int32_t>(j), 0, 0});
  }
  return notes;
}

std::vector<int32_t> NoteLengths(const std::vector<EchoNote>& notes) {
  std::vector<int32_t> lengths;
  for (const auto& n : notes) lengths.push_back(n.note->lLen());
  return lengths;
}

void RewriteEchoGroup(clsDelay& group, const std::vector<EchoNote>& notes, int32_t unit, int64_t waitSteps,
                      const std::string& DelayVol) {
  Slices s = Slice(notes, unit, DelayVol);
  if (s.main.empty()) return;
  // The echo starts waitSteps later, sounding its first step until then.
  if (waitSteps > 0) {
    StepRun first = s.echo.front();
    first.count = waitSteps;
    s.echo.insert(s.echo.begin(), std::move(first));
  }
  const std::vector<Joined> joined = Join(FillGaps(s.main, s.echo), unit);
  NoteList out;
  out.reserve(group.colNote.size() + joined.size());
  size_t k = 0;  // joined notes before k are placed
  for (size_t j = 1; j <= group.colNote.size(); ++j) {
    const NotePtr& ev = group.colNote[j - 1];
    if (!ev->IsNote()) {
      ev->Q = 8;
      out.push_back(ev);
      continue;
    }
    for (; k < joined.size() && joined[k].id == static_cast<int32_t>(j); ++k) {
      joined[k].note->Q = 8;
      out.push_back(joined[k].note);
    }
  }
  group.colNote = std::move(out);
}

bool HasNoteWithoutLength(const NoteList& group) {
  return std::any_of(group.begin(), group.end(), [](const NotePtr& n) { return n->IsNote() && n->lLen() <= 0; });
}

int16_t CountField(int64_t count) {
  return static_cast<int16_t>(
      std::clamp<int64_t>(count, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

}  // namespace vivivav
