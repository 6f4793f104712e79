// Two files converted as one batch through the core: the kept registries carry over.
#include <gtest/gtest.h>

#include "app/driver.h"
#include "support/test_support.h"

namespace vivivav {
namespace {

using Texts = std::vector<std::string>;

Texts Convert(Session& session, const std::string& path, int16_t FirstRun, KeptCounts* kept = nullptr) {
  RecordingHost host;
  Conversion conv(session, host);
  RunConversion(conv, path, FirstRun);
  if (kept) *kept = conv.KeptCount;
  EXPECT_TRUE(conv.errors.empty());
  return BuildOutputLines(conv);
}

TEST(DefinitionBatch, LaterFilesShareTheKeptDefinitionsAndTheirNumbers) {
  test::TempDir dir;
  const std::string one = dir.file("one.mml"), two = dir.file("two.mml");
  test::WriteFile(one, "#TITLE one\n@v0 = {15 14}\n@EP3 = {1 2}\n@N0 = {5}\n@DL0 = {1 2 3}\n");
  test::WriteFile(two, "#TITLE two\n@v0 = {10}\n@v1 = {15,14}\n@EP0 = {1 2}\n@N0 = {6}\n");

  Session session;
  KeptCounts kept;
  EXPECT_EQ(Convert(session, one, 1, &kept), (Texts{"#TITLE one", "@EP0 = { 1 2 }", "@v0 = { 15 14 }", "@N0 = { 5 }"}));
  EXPECT_EQ(kept.v, 0);

  // Its "@v1" merges into the kept "@v0" and its own "@v0" moves to 1; "@N" starts afresh.
  EXPECT_EQ(Convert(session, two, 0, &kept),
            (Texts{"#TITLE two", "@EP0 = { 1 2 }", "@v0 = { 15 14 }", "@v1 = { 10 }", "@N0 = { 6 }"}));
  EXPECT_EQ(kept.EP, 1);
  EXPECT_EQ(kept.v, 1);
  EXPECT_EQ(kept.MP, 0);

  // A new batch starts from empty registries.
  EXPECT_EQ(Convert(session, two, 1, &kept),
            (Texts{"#TITLE two", "@EP0 = { 1 2 }", "@v0 = { 10 }", "@v1 = { 15 14 }", "@N0 = { 6 }"}));
  EXPECT_EQ(kept.v, 0);
}

}  // namespace
}  // namespace vivivav
