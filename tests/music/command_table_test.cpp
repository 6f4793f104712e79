// The command table and its companion tables, row by row.
#include "music/command_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vivivav {
namespace {

// The first row whose command occurs anywhere in the text, as the track parser takes it.
std::string_view FirstMatch(std::string_view text) {
  // The order of the table decides the match, not the place in the text: in "TRL8" the L row is
  // reached before the TRL row, so the result is "L".
  for (const auto& row : CommandTable)
    if (text.find(row.sString) != std::string_view::npos) return row.sString;
  // An empty view means that no row occurs in the text. The search minds case, so "X" finds
  // nothing although there is a row "x".
  return {};
}

TEST(CommandTable, RowsInSearchOrderWithTheirKinds) {
  // Each pair holds a row's sType and then its sString, in table order. Moving a row changes which
  // command FirstMatch finds, so the order is checked as strictly as the contents.
  const std::vector<std::pair<std::string_view, std::string_view>> expected = {
      {"0", "DLOF"},  {"1", "DL"},    {"0", "MPOF"}, {"0", "EPOF"}, {"0", "ENOF"}, {"0", "NB"},   {"0", "/*"},
      {"0", "*/"},    {"0", "!"},     {"0", "?"},    {"0", "<"},    {"0", ">"},    {"0", "L"},    {"0", "&"},
      {"0", "{"},     {"0", "["},     {"0", "("},    {"0", "|:"},   {"1", "MP"},   {"1", "EP"},   {"1", "EN"},
      {"1", "@@"},    {"1", "@vr"},   {"1", "@v"},   {"1", "v+"},   {"1", "v-"},   {"1", "v"},    {"1", "o"},
      {"2", "@t"},    {"1", "t"},     {"1", "@q"},   {"1", "q"},    {"1", "D"},    {"1", "]"},    {"1", ":|"},
      {"2", "@n"},    {"1", "@"},     {"1_2", "c+"}, {"1_2", "c-"}, {"1_2", "d+"}, {"1_2", "d-"}, {"1_2", "e+"},
      {"1_2", "e-"},  {"1_2", "f+"},  {"1_2", "f-"}, {"1_2", "g+"}, {"1_2", "g-"}, {"1_2", "a+"}, {"1_2", "a-"},
      {"1_2", "b+"},  {"1_2", "b-"},  {"1_2", "c"},  {"1_2", "d"},  {"1_2", "e"},  {"1_2", "f"},  {"1_2", "g"},
      {"1_2", "a"},   {"1_2", "b"},   {"1_2", "r"},  {"1_2", "w"},  {"1_2", "l"},  {"1_2", "}"},  {"1_2", ")"},
      {"1_2", "POR"}, {"1_2", "TRL"}, {"0", "\\"},   {"0", "|"},    {"2", "EH"},   {"2", "s"},    {"2", "n"},
      {"2", "y"},     {"2", "x"},
  };
  // This has to stop the test on a mismatch, because the loop below indexes both tables by the
  // same i.
  ASSERT_EQ(CommandTable.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(CommandTable[i].sType, expected[i].first) << "row " << i + 1;
    EXPECT_EQ(CommandTable[i].sString, expected[i].second) << "row " << i + 1;
  }
}

// A command that contains a shorter one needs the earlier row. "@vr10" also contains "@v", "v" and
// "@", and gives "@vr" only because that row comes first.
TEST(CommandTable, LongerCommandsWinTheSearch) {
  struct Case {
    const char* text;
    const char* first;
  } cases[] = {
      {"DLOF3", "DLOF"}, {"@vr10", "@vr"}, {"@v3", "@v"}, {"@n5,8", "@n"}, {"@t1,150", "@t"},
      {"@q2", "@q"},     {"TRL8", "L"},    {"c+8", "c+"}, {"K", ""},       {"X", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstMatch(c.text), c.first) << c.text;
}

TEST(CommandTable, CompanionTables) {
  // The vectors are compared element by element, so order counts here too: MPOF stands before MP,
  // and DLOF before DL.
  const std::vector<std::string_view> guards = {"POR", "TRL", "MPOF", "EPOF", "ENOF", "DLOF", "MP", "EP",
                                                "EN",  "EH",  "DL",   "NB",   "@N",   "L",    "D",  "K"};
  EXPECT_EQ(std::vector<std::string_view>(MacroGuardTokens.begin(), MacroGuardTokens.end()), guards);
  const std::vector<std::string_view> state = {"EPOF", "ENOF", "MPOF", "DLOF", "<",  ">",  "@vr",
                                               "@v",   "v+",   "v-",   "v",    "o",  "q",  "EP",
                                               "EN",   "MP",   "POR",  "TRL",  "DL", "@@", "@"};
  EXPECT_EQ(std::vector<std::string_view>(StateCommands.begin(), StateCommands.end()), state);
  // Twelve falling values, each about 1.059 times smaller than the one before it, as in 2034 /
  // 1920.
  const std::vector<int16_t> periods = {2034, 1920, 1812, 1710, 1614, 1524, 1438, 1358, 1281, 1209, 1142, 1078};
  EXPECT_EQ(std::vector<int16_t>(PeriodTable.begin(), PeriodTable.end()), periods);
}

}  // namespace
}  // namespace vivivav
