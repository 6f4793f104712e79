// The MML text of one event, stand-alone or relative to the event before it. Every text is
// appended to the caller's buffer: a track's line is built in one string, not from many.
#include <array>
#include <charconv>

#include "app/host.h"
#include "music/command_table.h"
#include "music/note.h"

namespace vivivav {

namespace {

void AppendDec(std::string& out, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<size_t>(end - digits));
}

void AppendWord(std::string& out, std::string_view word, int64_t value) {
  out.append(word);
  AppendDec(out, value);
}

bool IsNumberedNote(std::string_view note) {
  return !note.empty() && (note[0] == 'n' || (note[0] == '@' && note.size() >= 2 && note[1] == 'n'));
}

// "n40" followed by a length needs the "," or the two numbers would read as one ("n404"); a tie
// or a dot after it cannot fuse and stays as the effects wrote it. The length is `head` followed
// by `tail`, so that a default length and its tie need not be joined first.
void AppendNoteWithLength(std::string& out, std::string_view note, std::string_view head, std::string_view tail) {
  const std::string_view lead = head.empty() ? tail : head;
  const bool fuses = !lead.empty() && lead[0] != '^' && lead[0] != '.';
  out.append(note);
  if (fuses && IsNumberedNote(note) && note.back() != ',') out.push_back(',');
  out.append(head);
  if (!tail.empty()) out.append(tail);
}

// Command events carry the command they were cut at in front; plain text never holds one.
bool StartsWithTableCommand(std::string_view text) {
  for (const auto& row : CommandTable)
    if (StartsWith(text, row.sString)) return true;
  return false;
}

bool IsStateCommand(std::string_view text) {
  for (const auto& word : StateCommands)
    if (word.size() == text.size() && word[0] == text[0] && word.substr(1) == text.substr(1)) return true;
  return false;
}

// Every state word holds one of these letters; most commands hold none.
constexpr std::string_view kStateLetters = "EMD<>@voqPT";

bool HoldsStateLetter(std::string_view text) {
  static constexpr auto kIsStateLetter = [] {
    std::array<bool, 256> table{};
    for (const char c : kStateLetters) table[static_cast<unsigned char>(c)] = true;
    return table;
  }();
  for (const char c : text)
    if (kIsStateLetter[static_cast<unsigned char>(c)]) return true;
  return false;
}

bool HoldsStateCommand(std::string_view text) {
  for (const auto& word : StateCommands)
    if (Contains(text, word)) return true;
  return false;
}

void AppendQ(std::string& out, const clsNote& n) { AppendWord(out, "q", n.Q); }
void AppendVol(std::string& out, const clsNote& n) {
  n.v >= 0 ? AppendWord(out, "@v", n.v) : AppendWord(out, "v", n.v + 127);
}
void AppendVolR(std::string& out, const clsNote& n) { AppendWord(out, "@vr", n.VR); }
void AppendEnv(std::string& out, const clsNote& n) {
  n.E >= 0 ? AppendWord(out, "@@", n.E) : AppendWord(out, "@", n.E + 4);
}
void AppendOff(std::string& out, std::string_view word, int16_t value) {
  out.append(word);
  // 255 is the off value of EP, EN and MP.
  if (value == 255)
    out += "OF";
  else
    AppendDec(out, value);
}
void AppendEP(std::string& out, const clsNote& n) { AppendOff(out, "EP", n.EP); }
void AppendEN(std::string& out, const clsNote& n) { AppendOff(out, "EN", n.EN); }
void AppendMP(std::string& out, const clsNote& n) { AppendOff(out, "MP", n.MP); }

template <void (*append)(std::string&, const clsNote&)>
std::string TextOf(const clsNote& n) {
  std::string s;
  append(s, n);
  return s;
}

void AppendOctave(std::string& out, int16_t o1, int16_t o2) {
  if (o2 >= o1)
    out.append(static_cast<size_t>(o2 - o1), '<');
  else
    out.append(static_cast<size_t>(o1 - o2), '>');
}

void AppendStateDump(std::string& out, const clsNote& n) {
  out += n.Tempo;
  AppendWord(out, "o", n.Oct);
  out += 'l';
  out += n.l;
  if (n.Trk != "C" && n.Trk != "D" && n.Trk != "E") {
    AppendVol(out, n);
    AppendVolR(out, n);
  }
  if (n.Trk != "E") {
    AppendQ(out, n);
    AppendEP(out, n);
    AppendEN(out, n);
    AppendMP(out, n);
  }
}

// A command event that writes nothing: a state word alone, whose effect lives in the fields of
// later events, or "K" on D and E. Text that holds a state word but starts with no command of
// the table cannot come from the parser.
// The first state word a text contains decides, and no state word contains one listed before
// it, so a text that is a state word writes nothing whichever word is met first.
bool WritesNothing(const clsNote& n) {
  const std::string_view text = n.str;
  if (IsStateCommand(text)) return true;
  if (HoldsStateLetter(text) && HoldsStateCommand(text)) {
    // "@t1,150" or "@q2" merely contain a state word and are written as themselves.
    if (!StartsWithTableCommand(text)) throw ConversionStop("あるのか･･･");
    return false;
  }
  return (n.Trk == "D" || n.Trk == "E") && n.str == "K";
}

}  // namespace

void clsNote::AppendOutStr(std::string& out, const clsNote* PreNote) const {
  if (!Note.empty()) {
    if (!PreNote) {
      // The length OutLen() gives: the default length, the note's own, or the default tied on.
      const bool tiedOn = !Length.empty() && (Length[0] == '^' || Length[0] == '.');
      if (Length.empty() || tiedOn)
        AppendNoteWithLength(out, Note, l, Length);
      else
        AppendNoteWithLength(out, Note, Length, {});
      return;
    }
    if (!IsNote()) {
      out.append(Note);
      out.append(Length);
      return;
    }
    AppendOutStrSub(out, *PreNote);
    if (Oct != PreNote->Oct) AppendOctave(out, Oct, PreNote->Oct);
    AppendNoteWithLength(out, Note, Length, {});
    return;
  }
  if (str == "?") {
    AppendStateDump(out, *this);
    return;
  }
  if (WritesNothing(*this)) return;
  out.append(str);
  out.append(Val1);
  out.append(Length);
}

std::string clsNote::OutStr(const clsNote* PreNote) const {
  std::string s;
  AppendOutStr(s, PreNote);
  return s;
}

// A note's text starts with its name and a state dump with the tempo and "o"; only a command
// can write nothing.
bool clsNote::HasText() const {
  if (!Note.empty() || str == "?") return true;
  return !WritesNothing(*this) && !(str.empty() && Val1.empty() && Length.empty());
}

void clsNote::AppendOutStrSub(std::string& out, const clsNote& PreNote) const {
  // Each text is a one-to-one function of its field, so the fields are compared instead.
  if (Trk != "C" && Trk != "E") {
    if (v != PreNote.v) AppendVol(out, *this);
    if (VR != PreNote.VR) AppendVolR(out, *this);
  }
  if (E != PreNote.E) AppendEnv(out, *this);
  if (Q != PreNote.Q) AppendQ(out, *this);
  if (EP != PreNote.EP) AppendEP(out, *this);
  if (EN != PreNote.EN) AppendEN(out, *this);
  if (MP != PreNote.MP) AppendMP(out, *this);
}

std::string clsNote::OutStrSub(const clsNote& PreNote) const {
  std::string s;
  AppendOutStrSub(s, PreNote);
  return s;
}

std::string clsNote::OutOct(int16_t o1, int16_t o2) {
  std::string s;
  AppendOctave(s, o1, o2);
  return s;
}

std::string clsNote::OutQ() const { return TextOf<AppendQ>(*this); }
std::string clsNote::OutVol() const { return TextOf<AppendVol>(*this); }
std::string clsNote::OutVolR() const { return TextOf<AppendVolR>(*this); }
std::string clsNote::OutEnv() const { return TextOf<AppendEnv>(*this); }
std::string clsNote::OutEP() const { return TextOf<AppendEP>(*this); }
std::string clsNote::OutEN() const { return TextOf<AppendEN>(*this); }
std::string clsNote::OutMP() const { return TextOf<AppendMP>(*this); }

}  // namespace vivivav
