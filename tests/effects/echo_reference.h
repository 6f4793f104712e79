// The echo step by step, one event per unit step, as the reference for the run form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/note.h"
#include "music/length.h"

namespace vivivav::test {

// Step counts for one note: the first steps keep its own sound and the last ones go to the echo.
struct ReferenceSplit {
  int32_t sounding = 0, cutting = 0;
};

// Steps 5 to 8 shared by both modes, on full event lists.
inline NoteList ReferenceEcho(EventStore& store, const NoteList& all, const NoteList& notes,
                              const std::vector<ReferenceSplit>& splits, int32_t U, int32_t waitSteps,
                              const std::string& vol) {
  NoteList main, echo, result;
  for (size_t k = 0; k < notes.size(); ++k) {
    const clsNote& A = *notes[k];
    for (int32_t p = 0; p < splits[k].sounding + splits[k].cutting; ++p) {
      clsNote piece;
      A.Copyto(piece);
      piece.Length = TicksToLength(U);
      const bool rest = piece.Note == "r";
      // Upd 1 marks the steps the echo takes over: cut tails and whole rests.
      piece.Upd = (p >= splits[k].sounding || rest) ? 1 : 0;
      // A rest takes the number of the step before it, so the echo filling it can join that note's
      // tail and come out at that note's place.
      if (rest && !main.empty()) piece.index = main.back()->index;
      AppendCopy(store, main, piece);
      // Set after main has its copy, so main keeps the note's own volume.
      piece.SetVol(vol);
      AppendCopy(store, echo, piece);
    }
  }
  if (main.empty()) return all;
  // Repeating the first step delays the echo. For c4 d4 with wait 8 and cut 16 a step is 960 ticks
  // and the wait 2 steps, so step 7, the tail of d, hears step 5, also d.
  if (waitSteps > 0) {
    const NotePtr first = echo.front();
    echo.insert(echo.begin(), static_cast<size_t>(waitSteps), first);
  }
  for (size_t i = 0; i < main.size(); ++i) {
    if (main[i]->Upd != 1) continue;
    if (echo[i]->Note != "r") {
      main[i]->Oct = echo[i]->Oct;
      main[i]->Note = echo[i]->Note;
    }
    main[i]->v = echo[i]->v;
  }
  auto emit = [&](const clsNote& last, int32_t h) {
    AppendCopy(store, result, last);
    result.back()->Length = TicksToLength(h * U);
  };
  int32_t h = 1;
  for (size_t i = 1; i < main.size(); ++i) {
    // The number is compared too, or c8 c8 would merge into one note.
    if (!main[i]->CheckNote(*main[i - 1]) || main[i]->index != main[i - 1]->index) {
      emit(*main[i - 1], h);
      h = 0;
    }
    ++h;
  }
  emit(*main.back(), h);
  NoteList out;
  for (const auto& ev : all) {
    if (!ev->IsNote()) {
      ev->Q = 8;
      out.push_back(ev);
      continue;
    }
    // A rest that took another note's number finds no result here and drops out.
    for (const auto& r : result)
      if (r->index == ev->index) {
        r->Q = 8;
        out.push_back(r);
      }
  }
  return out;
}

inline void ReferenceCollect(const NoteList& group, NoteList& notes, std::vector<int32_t>& numbers) {
  for (size_t j = 0; j < group.size(); ++j) {
    group[j]->index = static_cast<int16_t>(j + 1);
    if (!group[j]->IsNote()) continue;
    notes.push_back(group[j]);
    numbers.push_back(group[j]->lLen());
  }
}

inline NoteList ReferencePlain(EventStore& store, const NoteList& group, int32_t wait, int32_t cut,
                               const std::string& vol) {
  NoteList notes;
  std::vector<int32_t> numbers{wait, cut};
  ReferenceCollect(group, notes, numbers);
  const int32_t U = ListGcd(numbers);
  const int32_t cutSteps = cut / U;
  std::vector<ReferenceSplit> splits;
  for (const auto& A : notes) {
    A->Cnt = static_cast<int16_t>(A->lLen() / U);
    // A note shorter than two cuts stays whole: with cut 8 an eighth has no tail.
    if (A->Cnt < 2 * cutSteps)
      splits.push_back({A->Cnt, 0});
    else
      splits.push_back({A->Cnt - cutSteps, cutSteps});
  }
  return ReferenceEcho(store, group, notes, splits, U, wait / U, vol);
}

inline NoteList ReferenceQuantize(EventStore& store, const NoteList& group, int32_t wait, const std::string& vol) {
  NoteList notes;
  std::vector<int32_t> numbers;
  ReferenceCollect(group, notes, numbers);
  if (notes.empty()) return group;
  // An eighth of the common length makes Q exact: two quarters give 480 ticks, so Q 6 cuts 2 of 8
  // steps. The common length must be at least 8 ticks, or the unit is zero.
  const int32_t U = ListGcd(numbers) / 8;
  std::vector<ReferenceSplit> splits;
  for (const auto& A : notes) {
    A->Cnt = static_cast<int16_t>(A->lLen() / U);
    const int32_t cutting = static_cast<int32_t>(RoundHalfEven((8.0 - A->Q) * A->Cnt / 8.0));
    splits.push_back({A->Cnt - cutting, cutting});
  }
  return ReferenceEcho(store, group, notes, splits, U, wait / U, vol);
}

}  // namespace vivivav::test
