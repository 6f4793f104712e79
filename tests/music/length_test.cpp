/*
 * Checks how length text becomes ticks and how ticks become text again, on a scale where a whole
 * note is 15360 ticks. Single pieces are converted first, then sums of pieces joined by "^", and
 * the way back is tested by converting its result to ticks again. The later tests apply the same
 * text rules to note events, which fill in a default length, and to tuplets, which split one
 * written length among several notes.
 */
#include "music/length.h"

#include <gtest/gtest.h>

#include "core/note.h"

namespace vivivav {
namespace {

// A plain number divides 15360, and each dot adds half of the previous addition: "16.." is 960 +
// 480 + 240 = 1680. A "%" count first becomes a rounded divisor of 192: for "%7", 192 / 7 rounds
// to 27, and 15360 / 27 is cut to 568. "4.8" is rounded to 5 and also counts as dotted, so 3072
// becomes 4608.
TEST(PieceTicks, NoteValuesDotsAndPercentCounts) {
  struct Case {
    const char* piece;
    int ticks;
  } cases[] = {
      {"4", 3840},      {"4.", 5760},  {"4..", 6720}, {"8", 1920}, {"16..", 1680}, {"3", 5120},   {"12", 1280},
      {"7", 15360 / 7}, {"%1", 80},    {"%5", 404},   {"%7", 568}, {"%24.", 2880}, {"%48", 3840}, {"%96", 7680},
      {"%128", 7680},   {"-4", -3840}, {"4.8", 4608}, {"", 0},     {"1", 15360},   {"1.", 23040},
  };
  for (const auto& c : cases) EXPECT_EQ(PieceTicks(c.piece), c.ticks) << c.piece;
}

// These pieces lead to a divisor of 0 or to none at all; for "%384", 192 / 384 is 0.5, which
// rounds to 0. TryPieceTicks returns no value, while PieceTicks gives 0.
TEST(PieceTicks, UndefinedDivisorsHaveNoValue) {
  for (const char* piece : {"%0", "%", "%384", "0.4", "0.5", "%abc"})
    EXPECT_FALSE(TryPieceTicks(piece).has_value()) << piece;
  EXPECT_EQ(PieceTicks("%0"), 0);
  // One undefined piece makes the whole length undefined, but an empty piece between two ties does
  // not.
  EXPECT_FALSE(IsDefinedLength("4^%0"));
  EXPECT_TRUE(IsDefinedLength("4^^8"));
}

// An empty piece adds nothing, so a tie at the start or the end is harmless to the sum.
TEST(LengthTicks, SumsPiecesJoinedByTies) {
  EXPECT_EQ(LengthTicks("4^8"), 5760);
  EXPECT_EQ(LengthTicks("1^1"), 30720);
  EXPECT_EQ(LengthTicks("4^"), 3840);
  EXPECT_EQ(LengthTicks("^8"), 1920);
  EXPECT_EQ(LengthTicks(""), 0);
}

// The pieces must add up to the exact tick count: 20000 is 15360 + 2560 + 1280 + 640 + 160,
// written "1^6^12^24^96".
TEST(TicksToLength, WritesExactTiedNoteValues) {
  struct Case {
    int ticks;
    const char* text;
  } cases[] = {
      {80, "192"},     {400, "48^192"}, {1280, "12"}, {3840, "4"},    {5760, "4^8"},           {6720, "4^8^16"},
      {9216, "5^5^5"}, {10240, "3^3"},  {15360, "1"}, {19200, "1^4"}, {20000, "1^6^12^24^96"}, {0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TicksToLength(c.ticks), c.text) << c.ticks;
}

// Ticks are compared rather than text, since the spelling may change: "4." comes back as "4^8".
TEST(TicksToLength, RoundTripsEveryLength) {
  for (const char* text : {"4.", "16..", "%5", "%7^3", "1^1^1.", "7", "%1", "12^24^48"})
    EXPECT_EQ(LengthTicks(TicksToLength(LengthTicks(text))), LengthTicks(text)) << text;
  // The odd step also reaches tick counts that are no multiple of 80, the value of "%1".
  for (int t = 1; t <= 40000; t += 37) EXPECT_EQ(LengthTicks(TicksToLength(t)), t) << t;
}

// Unlike the mathematical gcd, where gcd(0, 5) is 5, a zero argument gives 0, and one zero in a
// list makes the whole result 0.
TEST(Gcd, ZeroGivesZeroAndEqualGivesItself) {
  EXPECT_EQ(Gcd(0, 5), 0);
  EXPECT_EQ(Gcd(5, 0), 0);
  EXPECT_EQ(Gcd(0, 0), 0);
  EXPECT_EQ(Gcd(7, 7), 7);
  EXPECT_EQ(Gcd(3840, 1280), 1280);
  EXPECT_EQ(ListGcd({3840, 1920, 1280}), 640);
  EXPECT_EQ(ListGcd({3840, 0, 1280}), 0);
  EXPECT_EQ(ListGcd({}), 0);
}

// One position is 80 ticks, so a whole note has 192 positions and a remainder below 80 is dropped.
TEST(TicksToPosition, TruncatesToThePositionUnit) {
  EXPECT_EQ(TicksToPosition(3840), 48);
  EXPECT_EQ(TicksToPosition(79), 0);
  EXPECT_EQ(TicksToPosition(81), 1);
  // 500 passes of a long loop stay exact in 64 bits.
  EXPECT_EQ(TicksToPosition(int64_t{15360} * 100000), 19200000);
}

clsNote NoteEvent(const std::string& note, const std::string& length, const std::string& l = "4") {
  clsNote n;
  n.Note = note;
  n.Length = length;
  n.l = l;
  return n;
}

// The default l is put in front when Length is empty or starts with "^" or "."; a Length with its
// own number replaces it.
TEST(OutLen, FillsInTheDefaultLength) {
  EXPECT_EQ(NoteEvent("c", "", "8").OutLen(), "8");
  EXPECT_EQ(NoteEvent("c", "^16", "8").OutLen(), "8^16");
  EXPECT_EQ(NoteEvent("c", ".", "8").OutLen(), "8.");
  EXPECT_EQ(NoteEvent("c", "2", "8").OutLen(), "2");
  EXPECT_EQ(NoteEvent("c", "^8").lLen(), 5760);
}

// An "l" event carries a length but takes no time, while a rest without a length lasts for the
// default.
TEST(LLen, OnlyNoteEventsTakeTime) {
  EXPECT_EQ(NoteEvent("l", "8").lLen(), 0);
  clsNote command;
  command.str = "t";
  command.Val1 = "150";
  command.l = "4";
  EXPECT_EQ(command.lLen(), 0);
  EXPECT_EQ(NoteEvent("r", "").lLen(), 3840);
}

// Multiplying the divisor by the note count shortens each note: a third of "4" is "12". The same
// event is reused to show that each call replaces Length and does not build on the last result.
TEST(MultLen, MultipliesEachPieceKeepingDots) {
  clsNote n = NoteEvent("c", "");
  n.MultLen(3, "4");
  EXPECT_EQ(n.Length, "12");
  n.MultLen(3, "4.");
  EXPECT_EQ(n.Length, "12.");
  n.MultLen(3, "4^8");
  EXPECT_EQ(n.Length, "12^24");
  n.MultLen(2, "8..");
  EXPECT_EQ(n.Length, "16..");
  n.MultLen(3, "");
  EXPECT_EQ(n.Length, "");
}

TEST(MultLen, WritesProductsInPlainDecimalsNeverWithAnExponent) {
  clsNote n = NoteEvent("c", "");
  n.MultLen(2, "50000");
  EXPECT_EQ(n.Length, "100000");
  n.MultLen(4, "250000.");
  EXPECT_EQ(n.Length, "1000000.");
  EXPECT_EQ(ShortestDecimal(0.0001), "0.0001");
  EXPECT_EQ(ShortestDecimal(1e22), "10000000000000000000000");
  EXPECT_EQ(ShortestDecimal(4.8 * 3), "14.399999999999999");
  EXPECT_EQ(ShortestDecimal(5e-324), "0." + std::string(323, '0') + "5");
  EXPECT_EQ(ShortestDecimal(-1.7976931348623157e308).size(), 310u);
}

// A "%" count is divided by the note count instead of multiplied, and only when it divides evenly:
// "%48" for two gives "%24", but "%40" for three gives nothing. One piece that cannot be shared
// rejects the whole length, as in "4^%40".
TEST(MultLen, SharesPercentCountsOutExactly) {
  struct Case {
    int count;
    const char* whole;
    const char* share;  // "" when it cannot be shared
  } cases[] = {
      {2, "%48", "%24"}, {3, "%48.", "%16."}, {3, "%40", ""},  {2, "4^%48", "8^%24"}, {3, "4^%40", ""}, {2, "%", ""},
      {2, "%0", ""},     {4, "%2", ""},       {1, "%7", "%7"}, {3, "4", "12"},        {0, "%48", ""},
  };
  for (const auto& c : cases) {
    auto share = TupletShare(static_cast<int16_t>(c.count), c.whole);
    EXPECT_EQ(share.value_or(""), c.share) << c.count << " " << c.whole;
    EXPECT_EQ(share.has_value(), *c.share != 0) << c.count << " " << c.whole;
    // The starting "7" shows that MultLen leaves Length alone when there is no share.
    clsNote n = NoteEvent("c", "7");
    n.MultLen(static_cast<int16_t>(c.count), c.whole);
    EXPECT_EQ(n.Length, *c.share ? c.share : "7") << "never a length of 0";
  }
}

}  // namespace
}  // namespace vivivav
