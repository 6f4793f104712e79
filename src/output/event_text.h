// The writers behind clsNote's text functions, for the line builder, which writes a whole track
// through one TextWriter and already knows which events are notes. The note after a note is
// most of any track, so its writer is inline and leaves the rare cases to the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/note.h"
#include "output/text_writer.h"

namespace vivivav {

// What clsNote::AppendOutStr(out, pre) appends; `isNote` is e.IsNote().
void WriteEventText(TextWriter& out, const clsNote& e, const clsNote* pre, bool isNote);
// What clsNote::AppendOutStrSub(out, pre) appends.
void WriteSettingsChanges(TextWriter& out, const clsNote& e, const clsNote& pre);
// The same, for a caller that knows SettingsDiffer(e, pre).
void WriteDifferingSettings(TextWriter& out, const clsNote& e, const clsNote& pre);
// "<" or ">" for each octave step from o1 to o2.
void WriteOctave(TextWriter& out, int16_t o1, int16_t o2);

inline bool IsNumberedNote(std::string_view note) {
  return !note.empty() && (note[0] == 'n' || (note[0] == '@' && note.size() >= 2 && note[1] == 'n'));
}

// "n40" followed by a length needs the "," or the two numbers would read as one ("n404"); a tie
// or a dot after it cannot fuse and stays as the effects wrote it. The length is `head` followed
// by `tail`, so that a default length and its tie need not be joined first.
inline void WriteNoteWithLength(TextWriter& out, std::string_view note, std::string_view head,
                                std::string_view tail = {}) {
  const std::string_view lead = head.empty() ? tail : head;
  const bool fuses = !lead.empty() && lead[0] != '^' && lead[0] != '.';
  out.Reserve(note.size() + 1 + head.size() + tail.size());
  out.Put(note);
  if (fuses && IsNumberedNote(note) && note.back() != ',') out.Put(',');
  out.Put(head);
  if (!tail.empty()) out.Put(tail);
}

// Whether `e` restates any setting after `pre`. The seven settings fill two words of the record,
// Q v VR E and then EN EP MP behind d, so that two comparisons test them all.
inline bool SettingsDiffer(const clsNote& e, const clsNote& pre) {
  static_assert(offsetof(clsNote, v) == offsetof(clsNote, Q) + 2 && offsetof(clsNote, VR) == offsetof(clsNote, Q) + 4 &&
                    offsetof(clsNote, E) == offsetof(clsNote, Q) + 6 &&
                    offsetof(clsNote, d) == offsetof(clsNote, Q) + 8,
                "Q v VR E d are one word");
  static_assert(offsetof(clsNote, EN) == offsetof(clsNote, d) + 2 &&
                    offsetof(clsNote, EP) == offsetof(clsNote, d) + 4 &&
                    offsetof(clsNote, MP) == offsetof(clsNote, d) + 6,
                "d EN EP MP are one word, d first");
  auto word = [](const clsNote& n, size_t offset) {
    uint64_t w;
    std::memcpy(&w, reinterpret_cast<const char*>(&n) + offset, sizeof w);
    return w;
  };
  constexpr uint64_t kWithoutD = ~uint64_t{0xffff};  // d is the low half-word: the record is little-endian
  return ((word(e, offsetof(clsNote, Q)) ^ word(pre, offsetof(clsNote, Q))) |
          ((word(e, offsetof(clsNote, d)) ^ word(pre, offsetof(clsNote, d))) & kWithoutD)) != 0;
}

// The same for the note after a note, whose length stands alone: both texts are nearly always
// short, and then copied whole into room asked for once.
inline void WriteNoteWithLength(TextWriter& out, const SharedText& note, const SharedText& length) {
  const std::string_view name = note.text(), len = length.text();
  auto comma = [&] {
    return IsNumberedNote(name) && name.back() != ',' && !len.empty() && len[0] != '^' && len[0] != '.';
  };
  if (!note.IsShort() || !length.IsShort()) [[unlikely]] {
    out.Put(name);
    if (comma()) out.Put(',');
    out.Put(len);
    return;
  }
  char* const start = out.Cursor(2 * SharedText::kInline + 1);
  std::memcpy(start, name.data(), SharedText::kInline);
  char* at = start + name.size();
  // Only a numbered note can need the comma, and most notes are letters: the first character
  // tells (a short text's bytes past its end are zeros).
  if (const char first = *name.data(); first == 'n' || first == '@') [[unlikely]]
    if (comma()) *at++ = ',';
  std::memcpy(at, len.data(), SharedText::kInline);
  out.AdvanceTo(at + len.size());
}

// WriteEventText(out, e, &pre, true).
inline void WriteNoteAfter(TextWriter& out, const clsNote& e, const clsNote& pre) {
  if (SettingsDiffer(e, pre)) WriteDifferingSettings(out, e, pre);
  if (e.Oct != pre.Oct) WriteOctave(out, e.Oct, pre.Oct);
  WriteNoteWithLength(out, e.Note, e.Length);
}

}  // namespace vivivav
