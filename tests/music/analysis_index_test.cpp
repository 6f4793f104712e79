// The command index answers the parser's splits in any order of pieces.
#include <gtest/gtest.h>

#include "music/analysis_index.h"

namespace vivivav {
namespace {

size_t RowOf(std::string_view command) {
  for (size_t r = 0; r < CommandTable.size(); ++r)
    if (CommandTable[r].sString == command) return r;
  return CommandTable.size();
}

TEST(CommandIndex, FindsTheFirstRowWhollyInsideEachPieceForwardAndBack) {
  CommandIndex index("c8d4c8v12");
  struct Case {
    size_t fromRow, lo, hi;
    std::string_view row;
    size_t pos;
  };
  const Case cases[] = {
      {0, 0, 9, "v", 6},             // "v" comes before the notes in the table
      {0, 0, 6, "c", 0},             // "c" before "d"
      {RowOf("c") + 1, 1, 6, "d", 2},
      {0, 3, 6, "c", 4},
      {0, 7, 9, "", 0},              // "12": no command
      {0, 0, 2, "c", 0},             // back to the start
      {0, 6, 7, "v", 6},             // "v" fits exactly
      {RowOf("v") + 1, 6, 9, "", 0},
  };
  for (const auto& c : cases) {
    auto hit = index.FirstRow(c.fromRow, c.lo, c.hi);
    SCOPED_TRACE(testing::Message() << "[" << c.lo << ", " << c.hi << ") from row " << c.fromRow);
    if (c.row.empty()) {
      EXPECT_FALSE(hit.has_value());
      continue;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(CommandTable[hit->row].sString, c.row);
    EXPECT_EQ(hit->pos, c.pos);
  }
}

TEST(CommandIndex, ACommandRunningPastThePieceIsNotInIt) {
  CommandIndex index("DLOF");
  auto cut = index.FirstRow(0, 0, 3);  // "DLO": only "DL" fits
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(CommandTable[cut->row].sString, "DL");
  auto hit = index.FirstRow(0, 0, 4);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(CommandTable[hit->row].sString, "DLOF");
}

}  // namespace
}  // namespace vivivav
