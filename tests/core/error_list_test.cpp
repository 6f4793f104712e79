#include "core/error_list.h"

#include <gtest/gtest.h>

namespace vivivav {
namespace {

TEST(ErrorList, KeepsEachTextOnceInOrder) {
  ErrorList list;
  list.AddError("b");
  list.AddError("a");
  list.AddError("b");
  list.AddError("B");
  EXPECT_EQ(list.Texts(), (std::vector<std::string>{"b", "a", "B"}));
}

// The list shows each text once, at its first place, and keeps every place it was said of.
TEST(ErrorList, KeepsEveryPlaceOfARepeatedText) {
  ErrorList list;
  list.AddError(MakeMessage(MessageId::NumberOutOfRange, {"o99999"}, {{"a.mml", 2, 4}, {}, {}}));
  list.AddError(MakeMessage(MessageId::NotANumber, {"v"}, {{"a.mml", 3, 1}, {}, {}}));
  list.AddError(MakeMessage(MessageId::NumberOutOfRange, {"o99999"}, {{"b.mml", 7, 2}, {}, {}}));
  ASSERT_EQ(list.size(), 2u);
  const Message& first = list.Items()[0];
  EXPECT_EQ(first.text, "数値が範囲外です: o99999");
  ASSERT_EQ(first.places.size(), 2u);
  EXPECT_EQ(first.places[0].at, (SourcePlace{"a.mml", 2, 4}));
  EXPECT_EQ(first.places[1].at, (SourcePlace{"b.mml", 7, 2}));
}

}  // namespace
}  // namespace vivivav
