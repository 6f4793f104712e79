// Packing of the definition registries and the events that follow the new numbers.
#include "defs/registry.h"

#include <gtest/gtest.h>

#include "app/driver.h"
#include "core/conversion.h"
#include "defs/definition_line.h"

namespace vivivav {
namespace {

using Texts = std::vector<std::string>;

// One conversion's registry side, with events whose fields are set directly.
struct RegistryFixture {
  // A reference, so that several fixtures can work on one session as the files of a batch do. The
  // session must outlive the fixture, and this member must stay above conv, whose initializer
  // reads it.
  Session& session;
  RecordingHost host;
  Conversion conv{session, host};

  // A later conversion of a batch starts from the kept registries, as the driver sets them up.
  explicit RegistryFixture(Session& s, bool firstRun = true) : session(s) {
    KeptRegistries& k = session.kept;
    if (firstRun) k = KeptRegistries{};
    // Kept records stay but lose their old numbers, which belonged to the previous file's source.
    // Otherwise a number in this file could be taken for one that the previous file used.
    for (auto* r : {&k.EP, &k.MP, &k.EN, &k.v, &k.at}) ClearOldIndexes(*r);
    auto count = [](const DefinitionRegistry& r) { return static_cast<int16_t>(r.size()); };
    // The counts are taken before Define adds anything, so they mark where the records of earlier
    // files end and those of this file begin. The values are positional and must keep the order
    // EP, MP, EN, v, at.
    conv.KeptCount = {count(k.EP), count(k.MP), count(k.EN), count(k.v), count(k.at)};
  }

  // A line read as a definition comes back empty and is stored as an empty header line; a line
  // such as "h" is stored as its text.
  void Define(std::initializer_list<const char*> lines) {
    for (const char* line : lines) conv.HeaderLines.push_back(ReadDefinitionLine(conv, line));
  }
  // An event with everything off: no envelopes, a direct volume 15 and the direct tone 0.
  clsNote& Event(const std::string& trk) {
    // The track is made on its first event, so repeated calls with one name append to the same
    // list in call order. The returned reference is to the note and not to a list slot, so it
    // stays usable when the list grows.
    clsTrack& t = conv.Tracks.HasKey(trk) ? conv.Tracks.Get(trk) : conv.Tracks.Add(trk);
    NotePtr n = t.noteStore.Make();
    n->Trk = trk;
    n->EP = n->MP = n->EN = n->DL = 255;
    // Direct values share their fields with definition numbers and are told apart by an offset
    // that puts them below zero: volume 15 is stored as 15-127=-112, and tone 0 as 0-4=-4.
    n->v = 15 - 127;
    n->E = -4;
    t.colNote.push_back(n);
    return *n;
  }
  // Stage 2 after the tracks are analysed.
  void Pack() {
    KeptRegistries& k = session.kept;
    // The five shared registries are packed first, each with its count of kept records. The notes
    // are remapped last, because the final numbers exist only once merging and renumbering are
    // done. The other kinds are not packed.
    PackRegistry(conv, k.EP, conv.KeptCount.EP);
    PackRegistry(conv, k.MP, conv.KeptCount.MP);
    PackRegistry(conv, k.EN, conv.KeptCount.EN);
    PackRegistry(conv, k.v, conv.KeptCount.v);
    PackRegistry(conv, k.at, conv.KeptCount.at);
    RemapNotes(conv, CollectDefinitions(conv), conv.Tracks);
  }
  // Call it after Pack to see the final numbers. CollectDefinitions decides both which kinds
  // appear and their order, so the tests on order and on the absent "@DL" check it through here.
  Texts DefinitionLines() {
    Texts out;
    for (auto& d : CollectDefinitions(conv)) out.push_back(d->OutLine());
    return out;
  }
};

// A first conversion with a session of its own (the holder base is built first).
struct SessionHolder {
  Session own;
};
// The order of the bases matters: the RegistryFixture constructor already writes to the kept
// registries, so the session has to be constructed by then.
struct Fresh : SessionHolder, RegistryFixture {
  Fresh() : RegistryFixture(own) {}
};

// Merging keeps one record with the number 0 and gives it both source numbers, so the event with 5
// moves to 0 and the event with 0 stays.
TEST(Registry, EqualDefinitionsMergeIntoOne) {
  Fresh f;
  f.Define({"@EP0 = {1 2}", "@EP5 = {1 2}"});
  clsNote& a = f.Event("A");
  a.EP = 5;
  clsNote& b = f.Event("A");
  b.EP = 0;
  f.Pack();
  EXPECT_EQ(a.EP, 0);
  EXPECT_EQ(b.EP, 0);
  EXPECT_EQ(f.DefinitionLines(), (Texts{"@EP0 = { 1 2 }"}));
}

// Two records may use the numbers 0 and 1 only, so 7 and 3 are both outside. Sorted, 3 comes
// before 7, which gives 3 the number 0 and 7 the number 1, although the source lists 7 first.
TEST(Registry, NumbersOutsideTheRegistryAreRenumberedInSortedOrder) {
  Fresh f;
  f.Define({"@EP7 = {2}", "@EP3 = {1}"});
  clsNote& three = f.Event("A");
  three.EP = 3;
  clsNote& seven = f.Event("A");
  seven.EP = 7;
  f.Pack();
  EXPECT_EQ(three.EP, 0);
  EXPECT_EQ(seven.EP, 1);
  EXPECT_EQ(f.DefinitionLines(), (Texts{"@EP0 = { 1 }", "@EP1 = { 2 }"}));
}

// With two records, 1 and 0 are both in range and used once, so no number changes. Only the order
// of the written lines does.
TEST(Registry, FreeNumbersAreKeptAndWrittenInOrder) {
  Fresh f;
  f.Define({"@EP1 = {5}", "@EP0 = {6}"});
  clsNote& e = f.Event("B");
  e.EP = 1;
  f.Pack();
  EXPECT_EQ(e.EP, 1);
  EXPECT_EQ(f.DefinitionLines(), (Texts{"@EP0 = { 6 }", "@EP1 = { 5 }"}));
  EXPECT_TRUE(f.conv.errors.empty());
}

// The later record keeps 0 and the earlier one takes the free 1, yet an event with 0 follows the
// earlier one. The lines come out as 1, then 0: the registry is not sorted again after
// renumbering.
TEST(Registry, OfTwoRecordsNumberedZeroTheFirstMovesAndKeepsTheReferences) {
  Fresh f;
  f.Define({"@EP0 = {1}", "@EP0 = {2}"});
  clsNote& e = f.Event("A");
  e.EP = 0;
  f.Pack();
  EXPECT_EQ(e.EP, 1);
  EXPECT_EQ(f.DefinitionLines(), (Texts{"@EP1 = { 1 }", "@EP0 = { 2 }"}));
}

// Golden example reg_chain_three_moves: merges and renumbering that would move a reference
// several times if fields were rewritten in place.
TEST(Registry, EachReferenceMovesOnceToTheDefinitionItNamed) {
  Fresh f;
  // Events on a track outside CompileTrack cause a message when their numbers change, which would
  // break the check for no errors at the end.
  f.session.settings.CompileTrack = "A";
  f.Define({"@EN0 = {10}", "@EN0 = {20}", "@EN1 = {30}", "@EN1 = {40}", "@EN2 = {30}", "@EN3 = {40}"});
  std::vector<clsNote*> events;
  for (int16_t n : {0, 1, 2, 3}) {
    events.push_back(&f.Event("A"));
    events.back()->EN = n;
  }
  // Merging leaves {10} and {20} at 0, {30} at 1 with old numbers 1 and 2, and {40} at 1 with old
  // numbers 1 and 3. Of each clashing pair the first moves to a free number, {10} to 2 and {30} to
  // 3. Rewriting in place would take an event from 0 to 2 and then on to 3.
  f.Pack();
  EXPECT_EQ(f.DefinitionLines(), (Texts{"@EN2 = { 10 }", "@EN0 = { 20 }", "@EN3 = { 30 }", "@EN1 = { 40 }"}));
  EXPECT_EQ(events[0]->EN, 2);  // {10}
  EXPECT_EQ(events[1]->EN, 3);  // {30}
  EXPECT_EQ(events[2]->EN, 3);  // {30}, merged
  EXPECT_EQ(events[3]->EN, 1);  // {40}, merged
  EXPECT_TRUE(f.conv.errors.empty());
}

// Moves 0 -> 2 -> 3 and 3 -> 1 -> 3: an event met again must not move on from where it went.
TEST(Registry, AnEventListedTwiceMovesOnce) {
  Fresh f;
  f.session.settings.CompileTrack = "A";
  f.Define({"@EN0 = {10}", "@EN0 = {20}", "@EN1 = {30}", "@EN1 = {40}", "@EN2 = {30}", "@EN3 = {40}"});
  clsNote& first = f.Event("A");
  first.EN = 0;
  clsNote& last = f.Event("A");
  last.EN = 3;
  clsTrack& a = f.conv.Tracks.Get("A");
  // The list now holds first, last, first, last, with the same two notes behind the four entries,
  // so remapping meets each note twice.
  a.colNote.push_back(a.colNote[0]);
  a.colNote.push_back(a.colNote[1]);
  // Tracks never share events (each track's analysis makes its own), so only one track's list
  // can hold an event twice.
  f.Pack();
  EXPECT_EQ(first.EN, 2);
  EXPECT_EQ(last.EN, 1);
  EXPECT_TRUE(f.conv.errors.empty());
}

// Neighbouring events that differ in one field only: each follows its own number, whether the
// event before it moved or not.
TEST(Registry, EachFieldOfNeighbouringEventsFollowsItsOwnNumber) {
  // The pointer to member lets one loop body set and check a different field per case. "@v"
  // appears twice because v and VR both hold numbers of "@v" definitions.
  struct Case {
    const char* kind;
    int16_t clsNote::*field;
  };
  for (const Case& c : {Case{"@EP", &clsNote::EP}, Case{"@MP", &clsNote::MP}, Case{"@EN", &clsNote::EN},
                        Case{"@v", &clsNote::v}, Case{"@v", &clsNote::VR}, Case{"@", &clsNote::E}}) {
    SCOPED_TRACE(c.kind);
    Fresh f;
    f.session.settings.CompileTrack = "A";
    // 1 merges into 0; 2 names no definition.
    f.Define({(std::string(c.kind) + "0 = {1}").c_str(), (std::string(c.kind) + "1 = {1}").c_str()});
    std::vector<clsNote*> events;
    // The 2 sits between two events that move, so it shows that an unmatched number is left alone
    // right after a match and does not disturb the next one. The last two are equal neighbours,
    // which must both move from 1 to 0.
    for (int16_t n : {1, 2, 1, 1}) {
      events.push_back(&f.Event("A"));
      events.back()->*c.field = n;
    }
    f.Pack();
    EXPECT_EQ(events[0]->*c.field, 0);
    EXPECT_EQ(events[1]->*c.field, 2);
    EXPECT_EQ(events[2]->*c.field, 0);
    EXPECT_EQ(events[3]->*c.field, 0);
  }
}

// Numbers too far apart for a table of every number between them are looked up as well.
TEST(Registry, ReferencesFarApartFollowTheirDefinitions) {
  Fresh f;
  f.session.settings.CompileTrack = "A";
  f.Define({"@EN0 = {1}", "@EN9000 = {2}", "@EN30000 = {3}"});
  std::vector<clsNote*> events;
  // The three definitions are packed to 0, 1 and 2, so 9000 becomes 1 and 30000 becomes 2. 5000
  // lies between defined numbers without naming one and must not be rounded to a neighbour.
  for (int16_t n : {0, 9000, 30000, 5000, 255}) {
    events.push_back(&f.Event("A"));
    events.back()->EN = n;
  }
  f.Pack();
  EXPECT_EQ(events[0]->EN, 0);
  EXPECT_EQ(events[1]->EN, 1);
  EXPECT_EQ(events[2]->EN, 2);
  EXPECT_EQ(events[3]->EN, 5000);  // names no definition
  EXPECT_EQ(events[4]->EN, 255);   // off
}

// Golden example reg_ep255_untouched, with an "@EN" definition numbered 255 as well.
TEST(Registry, FieldsSwitchedOffStayOffWhenADefinitionIsNumbered255) {
  Fresh f;
  f.session.settings.CompileTrack = "A";
  // "@EP" has two records, so 3 and 255 are both out of range and become 0 and 1. "@MP1" fits and
  // stays, which leaves 0 for 255. Events whose field is 255 do not follow these moves, because
  // 255 in a field means off even when a definition has that number.
  f.Define({"@EP255 = {1 2}", "@EP3 = {5}", "@MP1 = {8}", "@MP255 = {9}", "@EN255 = {7}"});
  clsNote& c = f.Event("A");
  clsNote& d = f.Event("A");
  d.EP = 3;
  d.MP = 1;
  clsNote& e = f.Event("A");
  e.MP = 1;
  f.Pack();
  EXPECT_EQ(f.DefinitionLines(),
            (Texts{"@EP0 = { 5 }", "@EP1 = { 1 2 }", "@MP1 = { 8 }", "@MP0 = { 9 }", "@EN0 = { 7 }"}));
  EXPECT_EQ(c.EP, 255);
  EXPECT_EQ(c.MP, 255);
  EXPECT_EQ(c.EN, 255);
  EXPECT_EQ(d.EP, 0);
  EXPECT_EQ(d.MP, 1);
  EXPECT_EQ(e.EP, 255);
  EXPECT_EQ(e.EN, 255);
}

// Golden example def_unrebuilt_track_message: "b" and "Z" keep their source text.
TEST(Registry, TracksThatKeepTheirTextAreNamedWhenTheirNumbersChange) {
  Fresh f;
  // The names are compared with case, so "b" is not covered by "AB". Its events are still remapped
  // like those of A; only the message differs, as the written text of such a track would go on
  // using the old number.
  f.session.settings.CompileTrack = "AB";
  f.Define({"@v5 = {15 10}", "@1 = {4 5}"});
  clsNote& a = f.Event("A");
  a.v = 5;
  clsNote& b = f.Event("b");
  b.v = 5;
  clsNote& z = f.Event("Z");
  z.E = 1;
  // A second changed event on the same track, to show that the message comes once per track and
  // not once per event.
  f.Event("Z").E = 1;
  f.Pack();
  EXPECT_EQ(f.DefinitionLines(), (Texts{"@v0 = { 15 10 }", "@0 = { 4 5 }"}));
  EXPECT_EQ(a.v, 0);
  EXPECT_EQ(b.v, 0);
  EXPECT_EQ(z.E, 0);
  EXPECT_EQ(f.conv.errors.Texts(), (Texts{"トラックbの定義番号が変わりました。CompileTrackにbを加えてください",
                                          "トラックZの定義番号が変わりました。CompileTrackにZを加えてください"}));
}

// One "@v" record fits 0 and two "@EP" records fit 1 and 0, so packing only reorders lines and no
// event changes.
TEST(Registry, TracksWhoseNumbersStayNeedNoMessage) {
  Fresh f;
  f.Define({"@v0 = {15}", "@EP1 = {1}", "@EP0 = {2}"});
  f.Event("C").v = 0;
  f.Event("C").EP = 1;
  f.Pack();
  EXPECT_TRUE(f.conv.errors.empty());
}

// The definitions numbered 3 become 0 and the numbered event follows, while -112 and -2 lie
// outside the definition numbers and stay as they are.
TEST(Registry, DirectVolumesAndTonesNeverChange) {
  Fresh f;
  f.Define({"@v3 = {1}", "@3 = {2}"});
  clsNote& direct = f.Event("A");
  direct.v = 15 - 127;
  direct.E = 2 - 4;
  clsNote& numbered = f.Event("A");
  numbered.v = 3;
  numbered.E = 3;
  f.Pack();
  EXPECT_EQ(direct.v, -112);
  EXPECT_EQ(direct.E, -2);
  EXPECT_EQ(numbered.v, 0);
  EXPECT_EQ(numbered.E, 0);
}

// These kinds live in the conversion and are not packed: the equal "@N1" records both remain, and
// 1 stays ahead of 0 as in the source. "@DL" is recorded but not among the written lines, hence
// the separate check of its registry.
TEST(Registry, ToneAndFmAndEchoDefinitionsAreWrittenAsInTheSource) {
  Fresh f;
  f.Define({"@N1 = {1}", "@FM0 = {2}", "@N1 = {1}", "@DL0 = {1 2 3}", "@N0 = {3}"});
  f.Pack();
  EXPECT_EQ(f.DefinitionLines(), (Texts{"@N1 = { 1 }", "@N1 = { 1 }", "@N0 = { 3 }", "@FM0 = { 2 }"}));
  EXPECT_EQ(f.conv.own.DL.size(), 1u);
}

// The source lists the kinds in reverse, so the result can only come from the order in which the
// registries are collected.
TEST(Registry, AllKindsAreWrittenInTheirFixedOrder) {
  Fresh f;
  f.Define({"@FM0 = {7}", "@N0 = {6}", "@0 = {5}", "@v0 = {4}", "@EN0 = {3}", "@MP0 = {2}", "@EP0 = {1}"});
  f.Pack();
  EXPECT_EQ(f.DefinitionLines(), (Texts{"@EP0 = { 1 }", "@MP0 = { 2 }", "@EN0 = { 3 }", "@v0 = { 4 }", "@0 = { 5 }",
                                        "@N0 = { 6 }", "@FM0 = { 7 }"}));
}

TEST(Registry, NegativeNumbersAreRenumberedLikeNumbersTooLarge) {
  Fresh f;
  // Records made elsewhere (not from definition lines, which refuse them) may carry a number below 0.
  for (auto [n, value] : {std::pair<int16_t, const char*>{-1, "a"}, {0, "b"}, {0, "c"}, {9, "d"}}) {
    auto e = std::make_shared<clsEnvelope>();
    e->sType = "@EP";
    e->index = n;
    // Set by hand because these records skip ReadDefinitionLine, which otherwise stores the source
    // number here.
    e->colOLDIndex = {n};
    e->colValue = {value};
    f.session.kept.EP.push_back(e);
  }
  clsNote& e = f.Event("A");
  e.EP = -1;
  // Sorted, the numbers are -1, 0, 0, 9, and four records may use 0 to 3. The second 0 keeps its
  // number; the others take the free ones in order: a gets 1, b gets 2, d gets 3. The event with
  // -1 names a and becomes 1.
  f.Pack();
  EXPECT_EQ(f.DefinitionLines(), (Texts{"@EP1 = { a }", "@EP2 = { b }", "@EP0 = { c }", "@EP3 = { d }"}));
  EXPECT_EQ(e.EP, 1);
}

TEST(Registry, ARegistryBeyondSixteenBitNumbersIsReported) {
  Fresh f;
  // 32769 records would need the numbers 0 to 32768, one more than a 16-bit number can hold. The
  // values all differ so that merging cannot shrink the registry, and the last record repeats 0
  // because 32768 does not fit the field.
  for (int n = 0; n <= 32768; ++n) {
    auto e = std::make_shared<clsEnvelope>();
    e->sType = "@MP";
    e->index = static_cast<int16_t>(n == 32768 ? 0 : n);
    e->colValue = {std::to_string(n)};
    f.session.kept.MP.push_back(e);
  }
  f.Pack();
  EXPECT_EQ(f.session.kept.MP.size(), 32769u);
  EXPECT_EQ(f.conv.errors.Texts(), (Texts{"定義が多すぎて番号を付け直せません: @MP"}));
}

TEST(Registry, PackingAnEmptyRegistryDoesNothing) {
  Fresh f;
  f.Pack();
  EXPECT_TRUE(f.DefinitionLines().empty());
}

// A batch: later conversions share the kept "@v" definitions of earlier ones.
TEST(RegistryBatch, SameDefinitionMergesIntoTheKeptOne) {
  Session s;
  {
    // The block ends the first conversion, while the session outside it carries the packed
    // registries into the second.
    RegistryFixture first(s);
    first.Define({"@v0 = {15 14}"});
    first.Pack();
  }
  RegistryFixture second(s, false);
  second.Define({"@v0 = {15 14}"});
  clsNote& e = second.Event("A");
  e.v = 0;
  second.Pack();
  EXPECT_EQ(e.v, 0);
  EXPECT_EQ(second.DefinitionLines(), (Texts{"@v0 = { 15 14 }"}));
}

TEST(RegistryBatch, ADifferentDefinitionWithAKeptNumberIsRenumbered) {
  Session s;
  {
    RegistryFixture first(s);
    first.Define({"@v0 = {15 14}"});
    first.Pack();
  }
  RegistryFixture second(s, false);
  // Read before Define, it counts only the record of the first conversion. That kept record holds
  // on to 0 and the new "@v0" moves to 1, the reverse of two clashing records within one file,
  // where the earlier one moves.
  EXPECT_EQ(second.conv.KeptCount.v, 1);
  second.Define({"@v0 = {10}"});
  clsNote& e = second.Event("A");
  e.v = 0;
  second.Pack();
  EXPECT_EQ(e.v, 1);
  EXPECT_EQ(second.DefinitionLines(), (Texts{"@v0 = { 15 14 }", "@v1 = { 10 }"}));
}

TEST(RegistryBatch, AReferenceMergedIntoAKeptDefinitionDoesNotMoveAgain) {
  Session s;
  {
    RegistryFixture first(s);
    first.Define({"@v0 = {15}"});
    first.Pack();
  }
  RegistryFixture second(s, false);
  // "@v1" merges into the kept {15} at 0, and "@v0" clashes with it and moves to 1. References
  // therefore swap, 0 to 1 and 1 to 0, so rewriting them one number after another would send one
  // of them back.
  second.Define({"@v0 = {10}", "@v1 = {15}"});
  clsNote& used0 = second.Event("A");
  used0.v = 0;
  clsNote& used1 = second.Event("A");
  used1.v = 1;
  second.Pack();
  EXPECT_EQ(used0.v, 1);  // {10}
  EXPECT_EQ(used1.v, 0);  // {15}, the kept definition
  EXPECT_EQ(second.DefinitionLines(), (Texts{"@v0 = { 15 }", "@v1 = { 10 }"}));
}

TEST(RegistryBatch, ANumberOnlyAnEarlierFileDefinedStillRefersToIt) {
  Session s;
  {
    RegistryFixture first(s);
    first.Define({"@v0 = {15}", "@v1 = {14}"});
    first.Pack();
  }
  RegistryFixture second(s, false);
  // This file defines only 0, which moves to 2 behind the two kept records. The event with 1
  // matches none of this file's numbers, so it stays at 1 and thereby names the kept {14}.
  second.Define({"@v0 = {3}"});
  clsNote& kept = second.Event("A");
  kept.v = 1;
  clsNote& own = second.Event("A");
  own.v = 0;
  second.Pack();
  EXPECT_EQ(kept.v, 1);
  EXPECT_EQ(own.v, 2);
  EXPECT_EQ(second.DefinitionLines(), (Texts{"@v0 = { 15 }", "@v1 = { 14 }", "@v2 = { 3 }"}));
}

// The worked example of a first conversion, with the tracks' lines as stage 1 leaves them.
TEST(Registry, WorkedExampleOutput) {
  // With iLine 0 the lines of each track follow one another. With 1 the first lines of both tracks
  // stand together, then the second line of A, with blank lines between.
  for (int iLine : {0, 1}) {
    Fresh f;
    f.session.settings.iLine = static_cast<int16_t>(iLine);
    f.Define({"h", "@EP0 = {1 2}"});
    f.conv.Tracks.Add("A").colOut = {"cde", "fga"};
    f.conv.Tracks.Add("B").colOut = {"efg"};
    f.Pack();
    const Texts expected = iLine == 0 ? Texts{"h", "@EP0 = { 1 2 }", "A cde", "A fga", "B efg"}
                                      : Texts{"h", "", "@EP0 = { 1 2 }", "A cde", "B efg", "", "A fga", "", ""};
    EXPECT_EQ(BuildOutputLines(f.conv), expected) << "iLine " << iLine;
  }
}

// Records labelled by their place before sorting; only the numbers are compared.
DefinitionRegistry Labelled(const std::vector<int16_t>& numbers) {
  DefinitionRegistry c;
  for (size_t i = 0; i < numbers.size(); ++i) {
    auto e = std::make_shared<clsEnvelope>();
    e->index = numbers[i];
    // The kind field is borrowed as a one-letter label, so the collections here must stay within
    // 26 records.
    e->sType = std::string(1, static_cast<char>('a' + i));
    c.push_back(e);
  }
  return c;
}

std::string Labels(const DefinitionRegistry& c) {
  std::string s;
  for (auto& e : c) s += e->sType;
  return s;
}

// Positions count from 1 and both ends are included: sorting 2 to 4 of 9 3 1 2 0 leaves the outer
// records alone and gives "acdbe". Ties are not kept in source order, as three equal numbers give
// "bac". Packing depends on this, since the order of equal numbers decides which record is
// renumbered, so another sort would change the output.
TEST(SortCollection, SortsByNumberWithItsOwnTieOrder) {
  const struct {
    std::vector<int16_t> numbers;
    int first, last;
    std::string order;
  } cases[] = {
      {{0, 0}, 1, 2, "ab"},
      {{0, 0, 0}, 1, 3, "bac"},
      {{0, 0, 0, 0, 0}, 1, 5, "cadbe"},
      {{2, 0, 0, 1, 0}, 1, 5, "cbeda"},
      {{3, 1, 2}, 1, 3, "bca"},
      {{9, 3, 1, 2, 0}, 2, 4, "acdbe"},
      {{2, 1}, 2, 1, "ab"},
      {{2, 1}, 0, 9, "ba"},  // a range beyond the collection is cut to it
  };
  for (const auto& c : cases) {
    DefinitionRegistry col = Labelled(c.numbers);
    SortCollection(col, c.first, c.last);
    EXPECT_EQ(Labels(col), c.order) << c.order;
  }
  DefinitionRegistry empty;
  SortCollection(empty, 1, 3);
  EXPECT_TRUE(empty.empty());
}

TEST(SwapItems, ExchangesOnlyPositionsInsideTheCollection) {
  DefinitionRegistry c = Labelled({0, 1, 2});
  SwapItems(c, 3, 1);
  EXPECT_EQ(Labels(c), "cba");
  // Positions count from 1, so 0 and 4 lie outside three records. One bad position is enough for
  // the call to change nothing.
  SwapItems(c, 0, 2);
  SwapItems(c, 2, 4);
  EXPECT_EQ(Labels(c), "cba");
}

// The number and the values must survive, because kept records are still compared with later
// definitions and written out again.
TEST(ClearOldIndexes, EmptiesOnlyTheOldNumbers) {
  DefinitionRegistry c = Labelled({4});
  c[0]->colOLDIndex = {4, 7};
  c[0]->colValue = {"1"};
  ClearOldIndexes(c);
  EXPECT_TRUE(c[0]->colOLDIndex.empty());
  EXPECT_EQ(c[0]->index, 4);
  EXPECT_EQ(c[0]->colValue, (Texts{"1"}));
}

TEST(Envelope, ChecksComparesAndWritesItself) {
  clsEnvelope a, b;
  a.sType = "@EP";
  a.colValue = {"15", "|"};
  // Values are compared as text, so "015" differs from "15" even though the numbers are equal.
  b.colValue = {"015", "|"};
  EXPECT_FALSE(clsEnvelope::SameCheck(a, b));
  b.colValue = {"15", "|"};
  // The second envelope has no kind set, so equality rests on the values alone; comparing across
  // kinds is left to the caller.
  EXPECT_TRUE(clsEnvelope::SameCheck(a, b));
  b.colValue.push_back("1");
  EXPECT_FALSE(clsEnvelope::SameCheck(a, b));
  a.index = 2;
  b.index = 1;
  EXPECT_EQ(clsEnvelope::Compare(a, b), 1);
  EXPECT_EQ(clsEnvelope::Compare(b, a), -1);
  EXPECT_EQ(clsEnvelope::Compare(a, a), 0);
  a.colOLDIndex = {5, 255};
  // Only the old numbers are searched: 255 is listed there, while 2 is the current number and is
  // not found.
  EXPECT_TRUE(a.CheckIndex(255));
  EXPECT_FALSE(a.CheckIndex(2));
  EXPECT_EQ(a.OutLine(), "@EP2 = { 15 | }");
  // Filled by OutLine, with a blank in front of each value. This is why an empty list gives "{ }"
  // with one blank and not two.
  EXPECT_EQ(a.strValue, " 15 |");
  a.colValue.clear();
  EXPECT_EQ(a.OutLine(), "@EP2 = { }");
  EXPECT_EQ(a.strValue, "");
}

}  // namespace
}  // namespace vivivav
