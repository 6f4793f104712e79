// Whole conversions of rebuilt tracks through the built binary (the golden examples are in tests/golden).
#include <gtest/gtest.h>

#include "core/common.h"
#include "support/test_support.h"

namespace vivivav {
namespace {

using test::ReadFile;
using test::RunVivivav;
using test::TempDir;
using test::WriteFile;

// Runs `in` with `ini`; the output text with LF line ends, or "" when nothing was written.
std::string Convert(const TempDir& dir, const std::string& in, const std::string& ini,
                    test::RunResult* result = nullptr) {
  WriteFile(dir.file("in.mml"), in);
  WriteFile(dir.file("test.ini"), ini);
  auto r = RunVivivav({"in.mml", "out.mml"}, dir.path().string(), {{"VIVIVAV_INI", dir.file("test.ini")}});
  if (result) *result = r;
  return r.status == 0 ? test::Lf(ReadFile(dir.file("out.mml"))) : "";
}

TEST(RebuiltConversion, LoopWithoutCloseStopsWithoutOutput) {
  TempDir dir;
  test::RunResult r;
  EXPECT_EQ(Convert(dir, "A [c d\n", "[Out]\nCompileTrack=A\n", &r), "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("なんで？"), std::string::npos) << r.err;
  EXPECT_FALSE(test::FileExists(dir.file("out.mml")));
}

}  // namespace
}  // namespace vivivav
