// The writers behind clsNote's text functions, for the line builder, which writes a whole track
// through one TextWriter and already knows which events are notes. The note after a note is
// most of any track, so its writer is inline and leaves the rare cases to the others.
#pragma once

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

// Whether `e` restates any setting after `pre`: one test for all seven.
inline bool SettingsDiffer(const clsNote& e, const clsNote& pre) {
  return ((e.v ^ pre.v) | (e.VR ^ pre.VR) | (e.E ^ pre.E) | (e.Q ^ pre.Q) | (e.EP ^ pre.EP) | (e.EN ^ pre.EN) |
          (e.MP ^ pre.MP)) != 0;
}

// The same for the note after a note, whose length stands alone: both texts are nearly always
// short, and then copied whole into room asked for once.
inline void WriteNoteWithLength(TextWriter& out, const SharedText& note, const SharedText& length) {
  const std::string_view name = note.text(), len = length.text();
  const bool comma = !len.empty() && len[0] != '^' && len[0] != '.' && IsNumberedNote(name) && name.back() != ',';
  if (!note.IsShort() || !length.IsShort()) {
    out.Put(name);
    if (comma) out.Put(',');
    out.Put(len);
    return;
  }
  char* const start = out.Cursor(2 * SharedText::kInline + 1);
  char* at = start;
  std::memcpy(at, name.data(), SharedText::kInline);
  at += name.size();
  *at = ',';
  at += comma;
  std::memcpy(at, len.data(), SharedText::kInline);
  at += len.size();
  out.Advance(static_cast<size_t>(at - start));
}

// WriteEventText(out, e, &pre, true).
inline void WriteNoteAfter(TextWriter& out, const clsNote& e, const clsNote& pre) {
  if (SettingsDiffer(e, pre)) WriteDifferingSettings(out, e, pre);
  if (e.Oct != pre.Oct) WriteOctave(out, e.Oct, pre.Oct);
  WriteNoteWithLength(out, e.Note, e.Length);
}

}  // namespace vivivav
