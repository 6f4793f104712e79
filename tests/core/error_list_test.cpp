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
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"b", "a", "B"}));
}

}  // namespace
}  // namespace vivivav
