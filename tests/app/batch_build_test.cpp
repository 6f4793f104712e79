/*
 * Builds batches in a temporary directory and checks what each step leaves there: sources
 * converted to tmp1.mml, tmp2.mml and so on, their names joined into a list, the template's %*
 * replaced by that list in tekito.bat, and that file run. tekito.bat is gone after a run, so the
 * templates copy it to seen.bat or write their arguments to text files for the tests to read. The
 * failure tests break conversion, template and batch file in turn and check that the later steps
 * left no trace.
 */
#include "app/batch_build.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/test_support.h"

namespace vivivav {
namespace {

using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// A template that records what it was given: its own text, and its arguments one per line.
constexpr const char* kRecordingTemplate =
    "cp tekito.bat seen.bat\r\n"
    "for f in %*; do echo \"[$f]\" >> args.txt; done\r\n"
    "echo ran\r\n";

struct BatchBuild : ::testing::Test {
  TempDir dir;
  Session session;
  RecordingHost host;
  BatchOptions options;
  void SetUp() override {
    options.directory = dir.path().string();
    // A relative template path is looked up in options.directory, so each test writes its own
    // template into the temporary directory.
    options.templatePath = "mkmultinsf.bat";
  }
  // Each source has a title with its own number, so the text of a tmp file tells which source it
  // came from.
  std::vector<std::string> Sources(int count) {
    std::vector<std::string> files;
    for (int i = 1; i <= count; ++i) {
      files.push_back(dir.file("song" + std::to_string(i) + ".mml"));
      WriteFile(files.back(), "#TITLE song" + std::to_string(i) + "\r\n");
    }
    return files;
  }
};

TEST_F(BatchBuild, ThreeFilesGiveNumberedOutputsAndTheFileListWithItsBlanks) {
  // The quotes keep the outer and doubled blanks of the list in list.txt; the unquoted loop of the
  // recording template splits on them and so shows the bare names.
  WriteFile(dir.file("mkmultinsf.bat"), std::string(kRecordingTemplate) + "echo \"<%*>\" > list.txt\r\n");
  BatchResult r = BuildBatch(session, host, Sources(3), options);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.converted, 3u);
  EXPECT_EQ(r.fileList, " tmp1.mml  tmp2.mml  tmp3.mml ");
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(ReadFile(dir.file("tmp" + std::to_string(i) + ".mml")), "#TITLE song" + std::to_string(i) + "\r\n");
  EXPECT_EQ(ReadFile(dir.file("args.txt")), "[tmp1.mml]\n[tmp2.mml]\n[tmp3.mml]\n");
  EXPECT_EQ(ReadFile(dir.file("list.txt")), "< tmp1.mml  tmp2.mml  tmp3.mml >\n");
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.exitStatus, 0);
  // Only the last echo of the template reaches the output, since the others are redirected to
  // files.
  EXPECT_EQ(r.output, "ran\n");
  EXPECT_FALSE(FileExists(dir.file("tekito.bat")));
}

TEST_F(BatchBuild, EveryPercentStarOfALineIsReplacedAndOtherLinesAreCopied) {
  WriteFile(dir.file("mkmultinsf.bat"), "cp tekito.bat seen.bat\r\nrem %*|%*\r\n\r\nrem plain %1\r\n");
  BatchResult r = BuildBatch(session, host, Sources(2), options);
  ASSERT_TRUE(r.ok()) << r.message;
#ifdef _WIN32
  // The template's \r\n is written as the platform's own line end; a Unix shell would take the \r
  // as part of a line's last word.
  const char* end = "\r\n";
#else
  const char* end = "\n";
#endif
  EXPECT_EQ(ReadFile(dir.file("seen.bat")), std::string("cp tekito.bat seen.bat") + end +
                                                "rem  tmp1.mml  tmp2.mml | tmp1.mml  tmp2.mml " + end + end +
                                                "rem plain %1" + end);
}

TEST_F(BatchBuild, TheSameFileTwiceIsConvertedTwice) {
  WriteFile(dir.file("mkmultinsf.bat"), kRecordingTemplate);
  std::vector<std::string> one = Sources(1);
  // Outputs are numbered by position in the list, not by source, so a repeated path gets its own
  // tmp2.mml.
  BatchResult r = BuildBatch(session, host, {one[0], one[0]}, options);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(ReadFile(dir.file("tmp2.mml")), ReadFile(dir.file("tmp1.mml")));
  EXPECT_EQ(ReadFile(dir.file("args.txt")), "[tmp1.mml]\n[tmp2.mml]\n");
}

TEST_F(BatchBuild, NothingGivenDoesNothing) {
  WriteFile(dir.file("mkmultinsf.bat"), kRecordingTemplate);
  BatchResult r = BuildBatch(session, host, {}, options);
  // An empty list is reported through nothingToDo, and the template is not run even though it
  // exists.
  EXPECT_TRUE(r.nothingToDo);
  EXPECT_FALSE(r.ran);
  EXPECT_FALSE(FileExists(dir.file("seen.bat")));
  EXPECT_FALSE(FileExists(dir.file("tmp1.mml")));
}

// The first file starts the kept registries afresh; later files keep what earlier files left.
TEST_F(BatchBuild, KeptDefinitionsCarryAcrossTheFilesOfOneBatchOnly) {
  WriteFile(dir.file("mkmultinsf.bat"), kRecordingTemplate);
  // Stands for a definition left in the session from before the batch; it must not reach any
  // output.
  auto stale = std::make_shared<clsEnvelope>();
  stale->sType = "@EP";
  stale->index = 7;
  stale->colValue = {"9"};
  session.kept.EP.push_back(stale);
  auto carried = std::make_shared<clsEnvelope>(*stale);
  carried->index = 0;
  carried->colValue = {"1", "2"};
  std::vector<size_t> keptBefore;
  // Runs after each file with an index that counts from 1, and notes the registry size before
  // adding to it.
  options.afterConversion = [&](size_t index, const std::string&, const ConversionOutcome&) {
    keptBefore.push_back(session.kept.EP.size());
    if (index == 1) session.kept.EP.push_back(carried);  // what the first file would have defined
  };
  BatchResult r = BuildBatch(session, host, Sources(3), options);
  ASSERT_TRUE(r.ok()) << r.message;
  // 0 after the first file shows that the stale entry was dropped. The entry added there is still
  // counted after files 2 and 3, which would read 0 if every file started afresh.
  EXPECT_EQ(keptBefore, (std::vector<size_t>{0, 1, 1}));
  // The carried entry is added only after the first conversion, so it can show up from tmp2.mml
  // on.
  EXPECT_EQ(ReadFile(dir.file("tmp1.mml")).find("@EP"), std::string::npos);
  std::string line = carried->OutLine();
  EXPECT_NE(ReadFile(dir.file("tmp2.mml")).find(line), std::string::npos);
  EXPECT_NE(ReadFile(dir.file("tmp3.mml")).find(line), std::string::npos);
}

TEST_F(BatchBuild, AnUnreadableFileStopsTheBatchBeforeAnyBatchFile) {
  WriteFile(dir.file("mkmultinsf.bat"), kRecordingTemplate);
  std::vector<std::string> files = Sources(1);
  files.push_back(dir.file("missing.mml"));
  // The third file is readable, so a missing tmp3.mml can only mean that the batch stopped at the
  // second.
  files.push_back(files[0]);
  std::vector<size_t> seen;
  options.afterConversion = [&](size_t index, const std::string&, const ConversionOutcome&) { seen.push_back(index); };
  BatchResult r = BuildBatch(session, host, files, options);
  EXPECT_EQ(r.failedAt, BatchFailure::Conversion);
  EXPECT_NE(r.message.find(dir.file("missing.mml")), std::string::npos) << r.message;
  EXPECT_EQ(r.converted, 1u);
  // The callback also runs for the file that failed, while converted counts just the one that
  // succeeded.
  EXPECT_EQ(seen, (std::vector<size_t>{1, 2}));
  EXPECT_FALSE(r.ran);
  EXPECT_FALSE(FileExists(dir.file("tmp3.mml")));
  EXPECT_FALSE(FileExists(dir.file("tekito.bat")));
  EXPECT_FALSE(FileExists(dir.file("seen.bat")));
}

TEST_F(BatchBuild, AMissingTemplateIsNamedAndNoBatchFileIsWritten) {
  BatchResult r = BuildBatch(session, host, Sources(1), options);
  EXPECT_EQ(r.failedAt, BatchFailure::Template);
  EXPECT_NE(r.message.find(dir.file("mkmultinsf.bat")), std::string::npos) << r.message;
  // The sources are converted before the template is read, so tmp1.mml stays behind when the
  // template is missing.
  EXPECT_TRUE(FileExists(dir.file("tmp1.mml")));
  EXPECT_FALSE(FileExists(dir.file("tekito.bat")));
}

TEST_F(BatchBuild, ABatchFileThatCannotBeWrittenIsNamed) {
  WriteFile(dir.file("mkmultinsf.bat"), kRecordingTemplate);
  std::filesystem::create_directory(dir.file("tekito.bat"));  // a directory cannot be replaced by a file
  BatchResult r = BuildBatch(session, host, Sources(1), options);
  EXPECT_EQ(r.failedAt, BatchFailure::BatchFile);
  EXPECT_NE(r.message.find(dir.file("tekito.bat")), std::string::npos) << r.message;
  EXPECT_FALSE(r.ran);
  EXPECT_FALSE(FileExists(dir.file("seen.bat")));
}

TEST_F(BatchBuild, AFailingBatchReportsItsExitStatusAndOutput) {
  WriteFile(dir.file("mkmultinsf.bat"), "echo compiling %*\r\necho broken >&2\r\nexit 3\r\n");
  BatchResult r = BuildBatch(session, host, Sources(1), options);
  // ok() tells whether the batch could be built and run; a failing command inside it shows only in
  // exitStatus.
  EXPECT_TRUE(r.ok()) << r.message;
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.exitStatus, 3);
  // Standard error is collected together with standard output. The blanks around the name are lost
  // because the shell splits the unquoted list.
  EXPECT_EQ(r.output, "compiling tmp1.mml\nbroken\n");
  EXPECT_FALSE(FileExists(dir.file("tekito.bat")));
}

TEST_F(BatchBuild, WaitingYieldsToTheHost) {
  struct CountingHost : RecordingHost {
    int yields = 0;
    void Yield() override { ++yields; }
  } counting;
  // The sleep keeps the batch running long enough for the wait to yield repeatedly; a wait that
  // simply blocked until the end would give the host no turns meanwhile.
  WriteFile(dir.file("mkmultinsf.bat"), "sleep 0.2\r\n");
  BatchResult r = BuildBatch(session, counting, Sources(1), options);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_GT(counting.yields, 3);
}

TEST(BatchTemplate, DeveloperModeReadsTheFixedDeveloperTemplate) {
  ::setenv("VIVIVAV_DEVELOPER", "1", 1);
  EXPECT_EQ(DefaultTemplatePath(), "C:\\plimtree\\ppvexac\\mkmultinsf.bat");
  ::unsetenv("VIVIVAV_DEVELOPER");
  // The environment is read at each call, so unsetting the variable brings back the relative name
  // at once.
  EXPECT_EQ(DefaultTemplatePath(), "mkmultinsf.bat");
}

TEST(BatchFileList, HasABlankBeforeAfterAndBetweenTheNames) {
  // Every name brings a blank on each side, which doubles the blank between two names; no names
  // give an empty string, not a lone blank.
  EXPECT_EQ(BatchFileList(0), "");
  EXPECT_EQ(BatchFileList(2), " tmp1.mml  tmp2.mml ");
}

}  // namespace
}  // namespace vivivav
