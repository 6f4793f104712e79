// The event and track records: Init, Copyto, IsNote, NoteNum, CheckNote, AppendCopy.
#include "core/note.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace vivivav {
namespace {

// The defaults let a test name only what it varies; fields not set here stay as a new event has
// them.
clsNote NoteOf(const std::string& word, int16_t oct = 4, int16_t v = -127) {
  clsNote n;
  n.Note = word;
  n.Oct = oct;
  n.v = v;
  return n;
}

TEST(ClsNote, IsNoteOnlyForNoteWords) {
  for (const char* word : {"c", "c+", "b-", "r", "w", "n12,", "n40", "@n5,", "@n5"})
    EXPECT_TRUE(NoteOf(word).IsNote()) << word;
  for (const char* word : {"l", "", "@", "t", "x", "o"}) EXPECT_FALSE(NoteOf(word).IsNote()) << word;
}

// The number is (octave - 2) * 12 plus the value of the letter and its marks: "c" in octave 4 is
// 24 + 3 = 27, and "c>" adds 12 for 39. A name without a letter value, such as "w", gives the
// octave part alone, 24. "n" adds its own number instead, with halves going to even: "n2.5" in
// octave 2 is 2 and "n3.5" is 4. A rest is 48 in whatever octave.
TEST(ClsNote, NoteNumbers) {
  struct Case {
    const char* word;
    int16_t oct;
    int16_t num;
  } cases[] = {
      {"a", 1, 0},   {"c", 4, 27}, {"c+", 4, 28},  {"d-", 4, 28},   {"b", 3, 26},  {"a", 4, 36},
      {"r", 4, 48},  {"r", 0, 48}, {"n40", 4, 64}, {"n40,", 4, 64}, {"c#", 4, 28}, {"c>", 4, 39},
      {"c<", 4, 15}, {"w", 4, 24}, {"n2.5", 2, 2}, {"n3.5", 2, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(NoteOf(c.word, c.oct).NoteNum(), c.num) << c.word << " o" << c.oct;
}

// NoteNum as first written: a search of the whole name for each character that counts.
int16_t NoteNumBySearching(const clsNote& e) {
  const std::string note(e.Note);
  int64_t n = 0;
  // The order matters when a name holds several letters: the last entry found wins, so both "cd"
  // and "dc" count as 5.
  const std::pair<char, int> letters[] = {{'c', 3}, {'d', 5}, {'e', 7}, {'f', 8}, {'g', 10}, {'a', 12}, {'b', 14}};
  for (auto [letter, value] : letters)
    if (note.find(letter) != std::string::npos) n = value;
  auto has = [&](char c) { return note.find(c) != std::string::npos; };
  // Each mark counts once however often it is repeated, so "c++" is one step up, while "+" and "#"
  // together make two.
  n += (has('+') ? 1 : 0) + (has('#') ? 1 : 0) - (has('-') ? 1 : 0) + (has('>') ? 12 : 0) - (has('<') ? 12 : 0);
  // A leading 'n' throws away the letter and marks counted above. The double is clamped before the
  // cast because converting one outside the range of int64_t is undefined; the second clamp keeps
  // the number within 16 bits before the octave is added.
  if (!note.empty() && note[0] == 'n')
    n = std::clamp<int64_t>(static_cast<int64_t>(std::clamp(RoundHalfEven(LeadingNumber(note.substr(1))), -1e9, 1e9)),
                            -32768, 32767);
  // Tested last, so an 'r' anywhere in the name overrides even a leading 'n'.
  if (has('r')) return 48;
  return static_cast<int16_t>(std::clamp<int64_t>((int64_t{e.Oct} - 2) * 12 + n, -32768, 32767));
}

TEST(ClsNote, NoteNumReadsTheNameInOnePassAsASearchPerCharacterWould) {
  const std::string alphabet = "cdefgabrwn@+#-<>0123456789.,";
  // The fixed seed makes a failing word come up again on the next run.
  std::mt19937 rng(7);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1), size(0, 6);
  for (int round = 0; round < 3000; ++round) {
    std::string word;
    for (size_t k = size(rng); k > 0; --k) word += alphabet[pick(rng)];
    // Octaves run from -1 to 7, so the octave part is negative for some words.
    const clsNote n = NoteOf(word, static_cast<int16_t>(round % 9 - 1));
    ASSERT_EQ(n.NoteNum(), NoteNumBySearching(n)) << word;
  }
}

// The sum must be formed in a wider type and then clamped: "c" in octave 32767 comes to 32765 * 12
// + 3 = 393183, far past 16 bits.
TEST(ClsNote, NoteNumSaturatesInsteadOfOverflowing) {
  EXPECT_EQ(NoteOf("n99999", 4).NoteNum(), 32767);
  EXPECT_EQ(NoteOf("c", 32767).NoteNum(), 32767);
  EXPECT_EQ(NoteOf("c", -32768).NoteNum(), -32768);
}

// Lengths play no part, so an eighth and a quarter of the same pitch match. An event without a
// note word matches nothing, not even itself.
TEST(ClsNote, CheckNoteComparesNoteOctaveAndVolume) {
  clsNote c8 = NoteOf("c"), c4 = NoteOf("c");
  c8.Length = "8";
  c4.Length = "4";
  EXPECT_TRUE(c8.CheckNote(c4));
  EXPECT_FALSE(c8.CheckNote(NoteOf("c+")));
  EXPECT_FALSE(c8.CheckNote(NoteOf("c", 5)));
  EXPECT_FALSE(c8.CheckNote(NoteOf("c", 4, -120)));
  clsNote cmd, text;
  cmd.str = "t";
  text.str = "*";
  EXPECT_FALSE(cmd.CheckNote(cmd));
  EXPECT_FALSE(text.CheckNote(text));
}

// Letters "D" and "E" start at octave 0 and the others tried here at 4, including the small "d".
// Upd, Val1 and LoopOut are filled beforehand so that their reset by Init shows.
TEST(ClsNote, InitCopiesTheTrackStateOnly) {
  for (const char* letter : {"A", "D", "E", "d"}) {
    clsTrack t;
    t.Trk = letter;
    t.ResetState();
    clsNote n;
    n.str = "x";
    n.Note = "c";
    n.Length = "8";
    n.Val1 = "3";
    n.Upd = 1;
    n.LoopOut = 5;
    n.index = 7;
    n.PosSt = 960;
    n.Init(t);
    EXPECT_EQ(n.Oct, std::string(letter) == "D" || std::string(letter) == "E" ? 0 : 4) << letter;
    EXPECT_EQ(n.Trk, letter);
    EXPECT_EQ(n.Tempo, "t120");
    EXPECT_EQ(n.Q, 8);
    EXPECT_EQ(n.l, "4");
    EXPECT_EQ(n.v, -127);
    EXPECT_EQ(n.E, -4);
    EXPECT_EQ(n.VR, 255);
    EXPECT_EQ(n.d, 255);
    EXPECT_EQ(n.EN, 255);
    EXPECT_EQ(n.EP, 255);
    EXPECT_EQ(n.MP, 255);
    EXPECT_EQ(n.DL, 255);
    EXPECT_EQ(n.POR, "8");
    EXPECT_EQ(n.Upd, 0);
    EXPECT_EQ(n.Val1, "");
    EXPECT_EQ(n.LoopOut, 0);
    // Untouched: the event's own words and working fields.
    EXPECT_EQ(n.str, "x");
    EXPECT_EQ(n.Note, "c");
    EXPECT_EQ(n.Length, "8");
    EXPECT_EQ(n.index, 7);
    EXPECT_EQ(n.PosSt, 960);
  }
}

// Loop and position fields are filled as well, so a copy that wrongly carried them over would be
// noticed. Neighbours such as EN, EP, MP and DL differ, so mixing them up fails too.
clsNote FullNote() {
  clsNote n;
  n.Trk = "B";
  n.str = "s";
  n.Val1 = "9";
  n.Oct = 5;
  n.Note = "d+";
  n.Length = "16";
  n.Tempo = "t150";
  n.Q = 6;
  n.l = "8.";
  n.v = -112;
  n.VR = 3;
  n.E = 2;
  n.d = 4;
  n.EN = 5;
  n.EP = 6;
  n.MP = 7;
  n.DL = 8;
  n.POR = "32";
  n.index = 11;
  n.Cnt = 12;
  n.Upd = 1;
  n.LoopOut = 13;
  n.MeasSt = n.MeasEd = n.MeasEnd = 14;
  n.PosSt = n.PosEd = 15;
  return n;
}

// LoopOut and the Meas and Pos fields are left out on purpose: Copyto leaves the target's own,
// while AppendCopy starts them at zero, so each caller checks them itself.
void ExpectCopied(const clsNote& a, const clsNote& b) {
  EXPECT_EQ(b.Trk, a.Trk);
  EXPECT_EQ(b.str, a.str);
  EXPECT_EQ(b.Val1, a.Val1);
  EXPECT_EQ(b.Oct, a.Oct);
  EXPECT_EQ(b.Note, a.Note);
  EXPECT_EQ(b.Length, a.Length);
  EXPECT_EQ(b.Tempo, a.Tempo);
  EXPECT_EQ(b.Q, a.Q);
  EXPECT_EQ(b.l, a.l);
  EXPECT_EQ(b.v, a.v);
  EXPECT_EQ(b.VR, a.VR);
  EXPECT_EQ(b.E, a.E);
  EXPECT_EQ(b.d, a.d);
  EXPECT_EQ(b.EN, a.EN);
  EXPECT_EQ(b.EP, a.EP);
  EXPECT_EQ(b.MP, a.MP);
  EXPECT_EQ(b.DL, a.DL);
  EXPECT_EQ(b.POR, a.POR);
  EXPECT_EQ(b.index, a.index);
  EXPECT_EQ(b.Cnt, a.Cnt);
  EXPECT_EQ(b.Upd, a.Upd);
}

TEST(ClsNote, CopytoKeepsLoopAndPositionFields) {
  clsNote source = FullNote(), target;
  // These values differ from the source's 13, 14 and 15, so an overwritten field cannot pass by
  // chance.
  target.LoopOut = 2;
  target.PosSt = 960;
  target.PosEd = 1000;
  target.MeasSt = 3;
  target.MeasEd = 4;
  target.MeasEnd = 5;
  source.Copyto(target);
  ExpectCopied(source, target);
  EXPECT_EQ(target.LoopOut, 2);
  EXPECT_EQ(target.PosSt, 960);
  EXPECT_EQ(target.PosEd, 1000);
  EXPECT_EQ(target.MeasSt, 3);
  EXPECT_EQ(target.MeasEd, 4);
  EXPECT_EQ(target.MeasEnd, 5);
}

TEST(ClsNote, AppendCopyAddsANewEventWithFreshWorkingFields) {
  // The list holds pointers to events made in the store, so the store has to outlive every use of
  // the list.
  EventStore store;
  NoteList list;
  clsNote source = FullNote();
  AppendCopy(store, list, source);
  AppendCopy(store, list, source);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(list[0], list[1]);
  ExpectCopied(source, *list[0]);
  EXPECT_EQ(list[0]->LoopOut, 0);
  EXPECT_EQ(list[0]->PosSt, 0);
  EXPECT_EQ(list[0]->MeasEnd, 0);
  list[0]->Note = "e";
  EXPECT_EQ(source.Note, "d+");
}

TEST(ClsTrack, NewTrackAndCollection) {
  TrackCollection tracks;
  EXPECT_FALSE(tracks.HasKey("a"));
  clsTrack& a = tracks.Add("a");
  EXPECT_TRUE(tracks.HasKey("a"));
  EXPECT_FALSE(tracks.HasKey("A"));  // letters are case-sensitive
  // Comparing addresses shows that Get hands back the very track that Add made, so changes through
  // either reach the same one.
  EXPECT_EQ(&tracks.Get("a"), &a);
  EXPECT_TRUE(a.colLine.empty());
  EXPECT_TRUE(a.colOut.empty());
  EXPECT_TRUE(a.colNote.empty());
  // A new track is blank until ResetState gives it its starting octave and tempo.
  EXPECT_EQ(a.Oct, 0);
  EXPECT_EQ(a.Tempo, "");
  EXPECT_THROW(tracks.Get("B"), std::out_of_range);
  clsLine line;
  EXPECT_EQ(line.lbl, -1);
  EXPECT_EQ(line.gotoLbl, -1);
  EXPECT_EQ(line.str, "");
}

}  // namespace
}  // namespace vivivav
