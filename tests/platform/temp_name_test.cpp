/*
 * Checks the temporary names made beside a target file: their length limit, their clean cut and
 * the removal of leftovers. The process number inside the name tells this run's files from those
 * of ended runs.
 */
#include "platform/temp_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/paths.h"
#include "support/test_support.h"

namespace vivivav {
namespace {

using test::TempDir;
using test::WriteFile;

// Steps from lead byte to lead byte. A cut "\xE3\x81" fails, because its lead byte asks for three
// bytes and two remain.
bool ValidUtf8Cut(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    const size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if ((c & 0xC0) == 0x80 || i + n > s.size()) return false;
    i += n;
  }
  return true;
}

// A long name is cut, never inside a character, and a later run still finds what an ended one left.
TEST(TemporaryName, KeepsWithinTheLimitAndIsFoundAgainWhenStale) {
  std::string kana;
  for (int i = 0; i < 83; ++i) kana += "\xE3\x81\x82";  // あ
  // The long names take 255 and 253 bytes, so adding the process mark forces a cut.
  for (const std::string& name : {std::string("out.mml"), std::string(251, 'n') + ".mml", kana + ".mml"}) {
    SCOPED_TRACE(name.size());
    TempDir dir;
    const std::filesystem::path target = dir.path() / PathFromUtf8(name);
    const std::string temp = PathToUtf8(TemporaryNameBeside(target, 255).filename());
    EXPECT_LE(temp.size(), 255u);
    EXPECT_TRUE(ValidUtf8Cut(temp)) << temp;
    EXPECT_NE(temp.find(".vivivav-" + std::to_string(::getpid()) + "-"), std::string::npos) << temp;

    std::string stale = temp;
    // The 9 skips ".vivivav-", leaving the process number to be swapped for one that no running
    // process has.
    stale.replace(stale.find(".vivivav-") + 9, std::to_string(::getpid()).size(), "999999999");
    WriteFile((dir.path() / PathFromUtf8(stale)).string(), "x");
    WriteFile((dir.path() / PathFromUtf8(temp)).string(), "x");  // this run's own
    RemoveStaleTemporaries(target, 255);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / PathFromUtf8(stale)));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / PathFromUtf8(temp)));
  }
}

}  // namespace
}  // namespace vivivav
