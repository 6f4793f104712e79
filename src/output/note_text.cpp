// The MML text of one event, stand-alone or relative to the event before it. Every text is
// appended to the caller's buffer: a track's line is built in one string, not from many.
#include <array>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "core/host.h"
#include "core/note.h"
#include "music/silent_command.h"
#include "output/event_text.h"
#include "output/text_writer.h"

namespace vivivav {

namespace {

// The widest number written: an int32 with its sign.
constexpr size_t kNumberRoom = 11;
// A setting's word ("@vr", "EP") and its number or "OF".
constexpr size_t kSettingRoom = 3 + kNumberRoom;
// All seven settings an event can restate.
constexpr size_t kSettingsRoom = 7 * kSettingRoom;

// The setting writers write at `at`, into room asked for before, and give the end of what they
// wrote: the cursor stays in a register however many settings an event restates.
inline char* PutDec(char* at, int32_t value) {
  // Settings are mostly one or two digits.
  if (const auto u = static_cast<uint32_t>(value); u < 100) {
    const bool two = u >= 10;
    at[0] = static_cast<char>('0' + (two ? u / 10 : u));
    at[1] = static_cast<char>('0' + u % 10);
    return at + 1 + two;
  }
  return std::to_chars(at, at + kNumberRoom, value).ptr;
}

// A word of one to three characters.
inline char* PutWord(char* at, std::string_view word, int32_t value) {
  std::memcpy(at, word.data(), word.size());
  return PutDec(at + word.size(), value);
}

inline char* PutQ(char* at, const clsNote& n) { return PutWord(at, "q", n.Q); }
inline char* PutVol(char* at, const clsNote& n) {
  return n.v >= 0 ? PutWord(at, "@v", n.v) : PutWord(at, "v", n.v + 127);
}
inline char* PutVolR(char* at, const clsNote& n) { return PutWord(at, "@vr", n.VR); }
inline char* PutEnv(char* at, const clsNote& n) {
  return n.E >= 0 ? PutWord(at, "@@", n.E) : PutWord(at, "@", n.E + 4);
}
inline char* PutOff(char* at, std::string_view word, int16_t value) {
  std::memcpy(at, word.data(), 2);
  // 255 is the off value of EP, EN and MP.
  if (value != 255) return PutDec(at + 2, value);
  std::memcpy(at + 2, "OF", 2);
  return at + 4;
}
inline char* PutEP(char* at, const clsNote& n) { return PutOff(at, "EP", n.EP); }
inline char* PutEN(char* at, const clsNote& n) { return PutOff(at, "EN", n.EN); }
inline char* PutMP(char* at, const clsNote& n) { return PutOff(at, "MP", n.MP); }

// Room for `room` bytes, written by `write(at)`, which gives the end of what it wrote.
template <class Write>
void WriteAtCursor(TextWriter& out, size_t room, Write write) {
  out.AdvanceTo(write(out.Cursor(room)));
}

template <char* (*put)(char*, const clsNote&)>
std::string TextOf(const clsNote& n) {
  std::string s;
  TextWriter out(s);
  WriteAtCursor(out, kSettingRoom, [&](char* at) { return put(at, n); });
  return out.Finish();
}

void WriteStateDump(TextWriter& out, const clsNote& n) {
  out.Reserve(n.Tempo.size() + n.l.size());
  out.Put(n.Tempo);
  WriteAtCursor(out, kSettingRoom, [&](char* at) { return PutWord(at, "o", n.Oct); });
  out.Put('l');
  out.Put(n.l);
  WriteAtCursor(out, 6 * kSettingRoom, [&](char* at) {
    if (n.Trk != "C" && n.Trk != "D" && n.Trk != "E") {
      at = PutVol(at, n);
      at = PutVolR(at, n);
    }
    if (n.Trk != "E") {
      at = PutQ(at, n);
      at = PutEP(at, n);
      at = PutEN(at, n);
      at = PutMP(at, n);
    }
    return at;
  });
}

}  // namespace

void WriteOctave(TextWriter& out, int16_t o1, int16_t o2) {
  const size_t steps = static_cast<size_t>(o2 >= o1 ? o2 - o1 : o1 - o2);
  out.Reserve(steps);
  out.Fill(steps, o2 >= o1 ? '<' : '>');
}

void WriteEventText(TextWriter& out, const clsNote& e, const clsNote* pre, bool isNote) {
  if (!e.Note.empty()) {
    if (!pre) {
      // The length OutLen() gives: the default length, the note's own, or the default tied on.
      const bool tiedOn = !e.Length.empty() && (e.Length[0] == '^' || e.Length[0] == '.');
      if (e.Length.empty() || tiedOn)
        WriteNoteWithLength(out, e.Note, e.l, e.Length);
      else
        WriteNoteWithLength(out, e.Note, e.Length);
      return;
    }
    if (!isNote) {
      out.Reserve(e.Note.size() + e.Length.size());
      out.Put(e.Note);
      out.Put(e.Length);
      return;
    }
    WriteNoteAfter(out, e, *pre);
    return;
  }
  if (e.str == "?") {
    WriteStateDump(out, e);
    return;
  }
  if (WritesNothing(e)) return;
  out.Reserve(e.str.size() + e.Val1.size() + e.Length.size());
  out.Put(e.str);
  out.Put(e.Val1);
  out.Put(e.Length);
}

void WriteSettingsChanges(TextWriter& out, const clsNote& e, const clsNote& pre) {
  // Most notes restate nothing.
  if (SettingsDiffer(e, pre)) WriteDifferingSettings(out, e, pre);
}

void WriteDifferingSettings(TextWriter& out, const clsNote& e, const clsNote& pre) {
  WriteAtCursor(out, kSettingsRoom, [&](char* at) {
    // Each text is a one-to-one function of its field, so the fields are compared instead.
    const std::string_view trk = e.Trk;
    if ((e.v != pre.v || e.VR != pre.VR) && (trk.size() != 1 || (trk[0] != 'C' && trk[0] != 'E'))) {
      if (e.v != pre.v) at = PutVol(at, e);
      if (e.VR != pre.VR) at = PutVolR(at, e);
    }
    if (e.E != pre.E) at = PutEnv(at, e);
    if (e.Q != pre.Q) at = PutQ(at, e);
    if (e.EP != pre.EP) at = PutEP(at, e);
    if (e.EN != pre.EN) at = PutEN(at, e);
    if (e.MP != pre.MP) at = PutMP(at, e);
    return at;
  });
}

void clsNote::AppendOutStr(std::string& out, const clsNote* PreNote) const {
  TextWriter writer(out);
  WriteEventText(writer, *this, PreNote, PreNote && IsNote());
}

std::string clsNote::OutStr(const clsNote* PreNote) const {
  std::string s;
  AppendOutStr(s, PreNote);
  return s;
}

void clsNote::AppendOutStrSub(std::string& out, const clsNote& PreNote) const {
  TextWriter writer(out);
  WriteSettingsChanges(writer, *this, PreNote);
}

std::string clsNote::OutStrSub(const clsNote& PreNote) const {
  std::string s;
  AppendOutStrSub(s, PreNote);
  return s;
}

std::string clsNote::OutOct(int16_t o1, int16_t o2) {
  std::string s;
  TextWriter writer(s);
  WriteOctave(writer, o1, o2);
  return writer.Finish();
}

std::string clsNote::OutQ() const { return TextOf<PutQ>(*this); }
std::string clsNote::OutVol() const { return TextOf<PutVol>(*this); }
std::string clsNote::OutVolR() const { return TextOf<PutVolR>(*this); }
std::string clsNote::OutEnv() const { return TextOf<PutEnv>(*this); }
std::string clsNote::OutEP() const { return TextOf<PutEP>(*this); }
std::string clsNote::OutEN() const { return TextOf<PutEN>(*this); }
std::string clsNote::OutMP() const { return TextOf<PutMP>(*this); }

}  // namespace vivivav
