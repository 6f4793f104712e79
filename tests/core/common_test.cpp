/*
 * Runs the text and number helpers over tables of small inputs whose right answers are written
 * beside them. Most tables loop over rows and print the row's text on failure, so a broken rule
 * names its own case. The in-place replacement is held against the returning one, so the two must
 * agree on every row. No state is shared between the tests.
 */
#include "core/common.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vivivav {
namespace {

// Empty pieces are kept at the front and in the middle but dropped at the end: " x" gives "" and
// "x", while "x " gives just "x". Matches are taken from the left without overlap, so "aaa" cut by
// "aa" leaves "" and "a".
TEST(SplitToList, PiecesFollowTheSeparatorRules) {
  struct Case {
    const char* text;
    const char* sep;
    TextList pieces;
  } cases[] = {
      {"x y", " ", {"x", "y"}},
      {"x  y", " ", {"x", "", "y"}},
      {" x", " ", {"", "x"}},
      {"x ", " ", {"x"}},
      {"xyz", " ", {"xyz"}},
      {"a^^b", "^", {"a", "", "b"}},
      {"aXYbXYc", "XY", {"a", "b", "c"}},
      {"aaa", "aa", {"", "a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitToList(c.text, c.sep), c.pieces) << c.text;
}

TEST(SplitToList, EmptyTextAppendsNothing) {
  TextList list{"kept"};
  SplitToList("", " ", list);
  EXPECT_EQ(list, TextList{"kept"});
}

// The scan goes on after the inserted text, so "aa" with "a" turned into "aa" ends at "aaaa"
// instead of growing forever. An empty search text changes nothing.
TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning) {
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceAll("aa", "a", "aa"), "aaaa");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAll("aA", "A", "b"), "ab");
}

TEST(ReplaceAllIn, AgreesWithReplaceAll) {
  struct Case {
    const char* text;
    const char* search;
    const char* replacement;
  } cases[] = {
      {"a b  c ", " ", ""}, {"aaa", "aa", "b"}, {"xyxy", "xy", "yx"},      {"abc", "d", ""},
      {"aa", "a", "aa"},    {"abc", "", "x"},   {"\r\nx\r\n", "\r\n", ""}, {"", "a", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    ReplaceAllIn(text, c.search, c.replacement);
    EXPECT_EQ(text, ReplaceAll(c.text, c.search, c.replacement)) << c.text;
  }
  // Pieces taken from the text itself are read before the text is written over.
  std::string text = "abcab";
  // The search is "ab" and the replacement "c", both views into the text being changed; "ab", "c",
  // "ab" becomes "ccc".
  ReplaceAllIn(text, std::string_view(text).substr(0, 2), std::string_view(text).substr(2, 1));
  EXPECT_EQ(text, "ccc");
}

TEST(Contains, ShortAndLongTextsAgreeWithASearch) {
  // Texts up to 16 characters are compared in place, longer ones searched: every part of a text
  // either side of that length, and parts that are not there.
  for (const std::string text : {"", "a", "abcab", "0123456789abcdef", "0123456789abcdefg", "aaaaaaaaaaaaaaab"}) {
    for (size_t from = 0; from <= text.size(); ++from) {
      for (size_t n = 0; from + n <= text.size(); ++n) EXPECT_TRUE(Contains(text, text.substr(from, n))) << text;
      EXPECT_FALSE(Contains(text, text.substr(from) + "x")) << text;
    }
    EXPECT_FALSE(Contains(text, "ba" + text)) << text;
  }
}

TEST(MaxMinOf, EqualValuesGiveEither) {
  EXPECT_EQ(MaxOf(3, 5), 5);
  EXPECT_EQ(MaxOf(5, 3), 5);
  EXPECT_EQ(MinOf(3, 5), 3);
  EXPECT_EQ(MinOf(-2, -2), -2);
}

// Blanks between digits are skipped, so " 4 8" reads as 48, and an exponent without digits is
// ignored, so "1e" is 1. "&H1F" is 16 + 15 and "&o17" is 8 + 7.
TEST(LeadingNumber, ReadsTheLeadingNumberOnly) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"12abc", 12}, {" 4 8", 48},  {"abc", 0},     {"-3", -3},    {"2.5", 2.5}, {"", 0},
      {"1 x", 1},    {"1e3", 1000}, {"1e", 1},      {"2E-1", 0.2}, {"&H1F", 31}, {"&o17", 15},
      {"- 3", -3},   {".5", 0.5},   {"1.2.3", 1.2}, {"\t\n7", 7},  {"+6x", 6},   {"$1f", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << c.text;
}

TEST(RoundToInt16, HalvesGoToEven) {
  EXPECT_EQ(RoundToInt16(0.5), 0);
  EXPECT_EQ(RoundToInt16(1.5), 2);
  EXPECT_EQ(RoundToInt16(2.5), 2);
  EXPECT_EQ(RoundToInt16(3.5), 4);
  EXPECT_EQ(RoundToInt16(-2.5), -2);
  EXPECT_EQ(RoundToInt16(2.6), 3);
  EXPECT_EQ(RoundToInt16(32767), 32767);
  EXPECT_EQ(RoundToInt16(-32768), -32768);
}

TEST(RoundHalfEven, WholeNumbersStayAsTheyAre) {
  // Whole numbers are taken at once and the rest rounded: values either side of 2^52, from
  // where every double is whole, and a negative zero.
  for (double x : {0.0, 7.0, -40.0, 0x1p52 - 1, 0x1p52, 0x1p53 + 2, -0x1p60, 1e300})
    EXPECT_EQ(RoundHalfEven(x), x) << x;
  // Negative zero equals zero under ==, so only the sign bit shows that it was kept.
  EXPECT_TRUE(std::signbit(RoundHalfEven(-0.0)));
  // Doubles just below 2^52 are 0.5 apart, so this is an exact tie between an odd number and 2^52,
  // and the even one wins.
  EXPECT_EQ(RoundHalfEven(0x1p52 - 0.5), 0x1p52);
  EXPECT_EQ(RoundHalfEven(-0x1p51 - 0.5), -0x1p51);
  EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""))));
}

TEST(RoundToInt16, OverflowIsAnError) {
  EXPECT_THROW(RoundToInt16(32768), Int16Overflow);
  EXPECT_THROW(RoundToInt16(-32769), Int16Overflow);
  EXPECT_FALSE(TryRoundToInt16(1e300).has_value());
  EXPECT_FALSE(TryRoundToInt16(std::nan("")).has_value());
}

// Positions count characters from one, not bytes: in "$あ b" the blank is third. A position past
// the end gives an empty text.
TEST(Utf8, CountsCodePoints) {
  EXPECT_EQ(Utf8Prefix("あいうえお", 2), "あい");
  EXPECT_EQ(Utf8From("$あ b", 3), " b");
  EXPECT_EQ(Utf8CharAt("$あ b", 2), "あ");
  EXPECT_EQ(Utf8CharAt("ab", 5), "");
  EXPECT_EQ(Utf8Length("aあ"), 2u);
}

}  // namespace
}  // namespace vivivav
