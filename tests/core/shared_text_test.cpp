// SharedText: one copy of each distinct text, read and compared like a string.
#include "core/shared_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace vivivav {
namespace {

TEST(SharedText, EqualTextsAreOneObjectAndCompareLikeStrings) {
  SharedText a, b;
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a, "");
  a = std::string("c+8");
  b = std::string_view("c+8x").substr(0, 3);
  EXPECT_EQ(&a.text(), &b.text());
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
  EXPECT_EQ(b, "c+8");  // the other holder keeps its text
}

TEST(SharedText, ThreadsShareTheSameCopies) {
  // A text longer than the per-thread memory of recent texts goes through the shared pool.
  const std::string longText(100, 'v');
  SharedText here(longText), there;
  std::thread([&] { there = longText; }).join();
  EXPECT_EQ(&here.text(), &there.text());
  SharedText shortHere("q8"), shortThere;
  std::thread([&] { shortThere = "q8"; }).join();
  EXPECT_EQ(&shortHere.text(), &shortThere.text());
}

}  // namespace
}  // namespace vivivav
