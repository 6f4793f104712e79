// SharedText: a text held by value, read and compared like a string, short or long.
#include "core/shared_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

namespace vivivav {
namespace {

TEST(SharedText, ComparesAndReadsLikeAString) {
  SharedText a, b;
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a, "");
  a = std::string("c+8");
  b = std::string_view("c+8x").substr(0, 3);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, "c+8");
  EXPECT_EQ(a, std::string("c+8"));
  EXPECT_NE(a, "c+");
  EXPECT_EQ(a + "^" + b, "c+8^c+8");
  EXPECT_EQ("o4" + a, "o4c+8");
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(a[1], '+');
  EXPECT_EQ(a.back(), '8');
  EXPECT_EQ(a.find('8'), 2u);
  std::ostringstream out;
  out << a;
  EXPECT_EQ(out.str(), "c+8");
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(b, "c+8");  // the other copy keeps its text
}

// Seven bytes are held inside, eight and more in a copy of their own: every size on both sides
// of that line keeps its bytes (zeros included) through copies, moves and assignments.
TEST(SharedText, KeepsEveryTextThroughCopiesAndMoves) {
  for (const std::string& text :
       {std::string(), std::string("c"), std::string("t120.5"), std::string("@t1,150"), std::string("@t1,1500"),
        std::string(300, 'v'), std::string("a\0b", 3), std::string("\0\0\0\0\0\0\0\0\0", 9)}) {
    const SharedText original(text);
    EXPECT_EQ(original.text(), text);
    SharedText copy = original;
    SharedText assigned("x");
    assigned = copy;
    SharedText moved = std::move(copy);
    EXPECT_EQ(moved, original);
    EXPECT_EQ(assigned, original);
    EXPECT_EQ(assigned.Key(), original.Key());
    EXPECT_EQ(std::string(moved), text);
    const SharedText& same = assigned;
    assigned = same;  // to itself
    EXPECT_EQ(assigned.text(), text);
  }
}

TEST(SharedText, TextsThatDifferOnlyPastTheShortOnesAreUnequal) {
  EXPECT_NE(SharedText("abcdefg"), SharedText("abcdefgh"));
  EXPECT_NE(SharedText("abcdefgh"), SharedText("abcdefgi"));
  EXPECT_EQ(SharedText("abcdefgh"), SharedText(std::string("abcdefgh")));
  EXPECT_NE(SharedText(std::string("a\0", 2)), SharedText("a"));
}

TEST(SharedText, TakesAPartOfItsOwnText) {
  SharedText t(std::string(40, 'q') + "end");
  t = t.text().substr(37);
  EXPECT_EQ(t, "qqqend");
  SharedText u(std::string(20, 'r'));
  u = u.text().substr(2);
  EXPECT_EQ(u, std::string(18, 'r'));
}

}  // namespace
}  // namespace vivivav
