// The MML text of one event, stand-alone or relative to the event before it.
#include "app/host.h"
#include "music/command_table.h"
#include "music/note.h"

namespace vivivav {

namespace {

bool IsNumberedNote(const std::string& note) { return StartsWith(note, "n") || StartsWith(note, "@n"); }

// "n40" followed by a length needs the "," or the two numbers would read as one ("n404"); a tie
// or a dot after it cannot fuse and stays as the effects wrote it.
std::string NoteWithLength(const std::string& note, const std::string& length) {
  const bool fuses = !length.empty() && length[0] != '^' && length[0] != '.';
  if (fuses && IsNumberedNote(note) && note.back() != ',') return note + "," + length;
  return note + length;
}

// Command events carry the command they were cut at in front; plain text never holds one.
bool StartsWithTableCommand(const std::string& text) {
  for (const auto& row : CommandTable)
    if (StartsWith(text, row.sString)) return true;
  return false;
}

std::string StateDump(const clsNote& n) {
  std::string s = n.Tempo + "o" + Dec(n.Oct) + "l" + n.l;
  if (n.Trk != "C" && n.Trk != "D" && n.Trk != "E") s += n.OutVol() + n.OutVolR();
  if (n.Trk != "E") s += n.OutQ() + n.OutEP() + n.OutEN() + n.OutMP();
  return s;
}

// A command event that writes nothing: a state word alone, whose effect lives in the fields of
// later events, or "K" on D and E. Text that holds a state word but starts with no command of
// the table cannot come from the parser.
bool WritesNothing(const clsNote& n) {
  const bool silentK = (n.Trk == "D" || n.Trk == "E") && n.str == "K";
  // Every state word holds one of these letters; most commands hold none.
  if (n.str.text().find_first_of("EMD<>@voqPT") == std::string::npos) return silentK;
  for (const auto& word : StateCommands) {
    if (!Contains(n.str, word)) continue;
    if (n.str == word) return true;
    // "@t1,150" or "@q2" merely contain a state word and are written as themselves.
    if (!StartsWithTableCommand(n.str)) throw ConversionStop("あるのか･･･");
    return false;
  }
  return silentK;
}

std::string CommandText(const clsNote& n) { return WritesNothing(n) ? "" : n.str + n.Val1 + n.Length; }

}  // namespace

std::string clsNote::OutStr(const clsNote* PreNote) const {
  if (!Note.empty()) {
    if (!PreNote) return NoteWithLength(Note, OutLen());
    if (!IsNote()) return Note + Length;
    std::string s = OutStrSub(*PreNote);
    if (Oct != PreNote->Oct) s += OutOct(Oct, PreNote->Oct);
    s += NoteWithLength(Note, Length);
    return s;
  }
  if (str == "?") return StateDump(*this);
  return CommandText(*this);
}

// A note's text starts with its name and a state dump with the tempo and "o"; only a command
// can write nothing.
bool clsNote::HasText() const {
  if (!Note.empty() || str == "?") return true;
  return !WritesNothing(*this) && !(str.empty() && Val1.empty() && Length.empty());
}

std::string clsNote::OutStrSub(const clsNote& PreNote) const {
  std::string s;
  // Each text is a one-to-one function of its field, so the fields are compared instead.
  if (Trk != "C" && Trk != "E") {
    if (v != PreNote.v) s += OutVol();
    if (VR != PreNote.VR) s += OutVolR();
  }
  if (E != PreNote.E) s += OutEnv();
  if (Q != PreNote.Q) s += OutQ();
  if (EP != PreNote.EP) s += OutEP();
  if (EN != PreNote.EN) s += OutEN();
  if (MP != PreNote.MP) s += OutMP();
  return s;
}

std::string clsNote::OutOct(int16_t o1, int16_t o2) {
  if (o2 >= o1) return std::string(static_cast<size_t>(o2 - o1), '<');
  return std::string(static_cast<size_t>(o1 - o2), '>');
}

std::string clsNote::OutQ() const { return "q" + Dec(Q); }
std::string clsNote::OutVol() const { return v >= 0 ? "@v" + Dec(v) : "v" + Dec(v + 127); }
std::string clsNote::OutVolR() const { return "@vr" + Dec(VR); }
std::string clsNote::OutEnv() const { return E >= 0 ? "@@" + Dec(E) : "@" + Dec(E + 4); }
std::string clsNote::OutEP() const { return EP == 255 ? "EPOF" : "EP" + Dec(EP); }
std::string clsNote::OutEN() const { return EN == 255 ? "ENOF" : "EN" + Dec(EN); }
std::string clsNote::OutMP() const { return MP == 255 ? "MPOF" : "MP" + Dec(MP); }

}  // namespace vivivav
