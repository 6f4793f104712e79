// The MML text of one event, stand-alone or relative to the event before it. Every text is
// appended to the caller's buffer: a track's line is built in one string, not from many.
#include <array>
#include <charconv>
#include <stdexcept>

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

// The widest number fits in the room the cursor asks for.
inline void PutDec(TextWriter& out, int32_t value) {
  char* at = out.Cursor(kNumberRoom);
  // Settings are mostly one or two digits.
  if (const auto u = static_cast<uint32_t>(value); u < 100) {
    const bool two = u >= 10;
    at[0] = static_cast<char>('0' + (two ? u / 10 : u));
    at[1] = static_cast<char>('0' + u % 10);
    out.Advance(1 + two);
    return;
  }
  out.Advance(static_cast<size_t>(std::to_chars(at, at + kNumberRoom, value).ptr - at));
}

inline void PutWord(TextWriter& out, std::string_view word, int32_t value) {
  out.Put(word);
  PutDec(out, value);
}

// The setting writers; callers reserve kSettingRoom for each.
void PutQ(TextWriter& out, const clsNote& n) { PutWord(out, "q", n.Q); }
void PutVol(TextWriter& out, const clsNote& n) { n.v >= 0 ? PutWord(out, "@v", n.v) : PutWord(out, "v", n.v + 127); }
void PutVolR(TextWriter& out, const clsNote& n) { PutWord(out, "@vr", n.VR); }
void PutEnv(TextWriter& out, const clsNote& n) { n.E >= 0 ? PutWord(out, "@@", n.E) : PutWord(out, "@", n.E + 4); }
inline void PutOff(TextWriter& out, std::string_view word, int16_t value) {
  out.Put(word);
  // 255 is the off value of EP, EN and MP.
  if (value == 255)
    out.Put("OF");
  else
    PutDec(out, value);
}
void PutEP(TextWriter& out, const clsNote& n) { PutOff(out, "EP", n.EP); }
void PutEN(TextWriter& out, const clsNote& n) { PutOff(out, "EN", n.EN); }
void PutMP(TextWriter& out, const clsNote& n) { PutOff(out, "MP", n.MP); }

template <void (*put)(TextWriter&, const clsNote&)>
std::string TextOf(const clsNote& n) {
  std::string s;
  TextWriter out(s);
  out.Reserve(kSettingRoom);
  put(out, n);
  return out.Finish();
}

void WriteStateDump(TextWriter& out, const clsNote& n) {
  out.Reserve(n.Tempo.size() + n.l.size() + 1 + 7 * kSettingRoom);
  out.Put(n.Tempo);
  PutWord(out, "o", n.Oct);
  out.Put('l');
  out.Put(n.l);
  if (n.Trk != "C" && n.Trk != "D" && n.Trk != "E") {
    PutVol(out, n);
    PutVolR(out, n);
  }
  if (n.Trk != "E") {
    PutQ(out, n);
    PutEP(out, n);
    PutEN(out, n);
    PutMP(out, n);
  }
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
  out.Reserve(kSettingsRoom);
  // Each text is a one-to-one function of its field, so the fields are compared instead.
  const std::string_view trk = e.Trk;
  if ((e.v != pre.v || e.VR != pre.VR) && (trk.size() != 1 || (trk[0] != 'C' && trk[0] != 'E'))) {
    if (e.v != pre.v) PutVol(out, e);
    if (e.VR != pre.VR) PutVolR(out, e);
  }
  if (e.E != pre.E) PutEnv(out, e);
  if (e.Q != pre.Q) PutQ(out, e);
  if (e.EP != pre.EP) PutEP(out, e);
  if (e.EN != pre.EN) PutEN(out, e);
  if (e.MP != pre.MP) PutMP(out, e);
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
