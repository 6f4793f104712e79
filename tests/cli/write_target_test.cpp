// What the output's name already stands for decides how it is written: a device or a pipe is
// written into, a link is followed, a file keeps its links, mode and owner or is refused, and no
// file that the conversion read is ever written over.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/test_support.h"

namespace vivivav {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr const char* kOut = "A c\r\n";  // what in.mml becomes
constexpr const char* kOld = "old\r\n";
constexpr uid_t kNobody = 65534;

enum class Needs { Nothing, Root, PrivateDev };

struct Target {
  const char* name;
  std::function<void(const TempDir&)> setUp;  // in.mml and the settings are there already
  std::string out;                            // OUT as given
  int status;
  std::string message;  // part of standard error; empty: nothing on it
  std::function<void(const TempDir&, const test::RunResult&)> check;
  Needs needs = Needs::Nothing;
  bool asNobody = false;  // when root: run as another user, for whom permissions count
  std::function<bool()> inChild = {};
  size_t temporariesLeft = 0;
};

void PrintTo(const Target& row, std::ostream* os) { *os << row.name; }

struct stat StatOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

void Old(const std::string& path, mode_t mode) {
  WriteFile(path, kOld);
  ::chmod(path.c_str(), mode);
}

// The test holds the FIFO open for reading and writing, so that neither side ever waits for the
// other and what was written can be read back once vivivav has ended.
int g_fifo = -1;

void MakeFifo(const TempDir& d) {
  ::mkfifo(d.file("pipe").c_str(), 0644);
  g_fifo = ::open(d.file("pipe").c_str(), O_RDWR | O_NONBLOCK);
}

std::string DrainFifo() {
  std::string got;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(g_fifo, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
  ::close(g_fifo);
  g_fifo = -1;
  return got;
}

// In the new process, the test folder's "dev" stands in for /dev in a mount table of its own, so
// that /dev/null and /dev/stdout there are the test's and nothing of the machine's is at risk.
std::function<bool()> PrivateDev(const std::string& dev) {
  return [dev] {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(dev.c_str(), "/dev", nullptr, MS_BIND, nullptr) == 0;
  };
}

void MakeDev(const TempDir& d) {
  fs::create_directory(d.path() / "dev");
  ::mknod(d.file("dev/null").c_str(), S_IFCHR | 0666, ::makedev(1, 3));
  fs::create_symlink("/proc/self/fd/1", d.path() / "dev/stdout");
}

// Why a row cannot run here; empty when it can.
std::string Unavailable(Needs needs) {
  if (needs == Needs::Nothing) return "";
  if (::geteuid() != 0) return "needs root (files of another owner, device nodes, mount namespaces)";
  if (needs == Needs::Root) return "";
  TempDir probe;
  MakeDev(probe);
  const std::function<bool()> enter = PrivateDev(probe.file("dev"));
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(enter() && fs::is_character_file("/dev/null") ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "no private mount namespace with device nodes here";
}

bool BecomeNobody() { return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; }

size_t TemporaryFiles(const fs::path& dir) {
  size_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    n += e.path().filename().string().find(".vivivav-") != std::string::npos;
  return n;
}

std::vector<Target> Rows() {
  return {
      {"NewFileGetsWhatTheUmaskLeaves", [](const TempDir&) {}, "out.mml", 0, "",
       [](const TempDir& d, const test::RunResult&) {
         EXPECT_EQ(ReadFile(d.file("out.mml")), kOut);
         EXPECT_EQ(StatOf(d.file("out.mml")).st_mode & 07777, 0640u);
       },
       Needs::Nothing, false,
       [] {
         ::umask(027);
         return true;
       }},
      {"ModeKept", [](const TempDir& d) { Old(d.file("out.mml"), 0600); }, "out.mml", 0, "",
       [](const TempDir& d, const test::RunResult&) {
         EXPECT_EQ(ReadFile(d.file("out.mml")), kOut);
         EXPECT_EQ(StatOf(d.file("out.mml")).st_mode & 07777, 0600u);
       }},
      {"OwnerGroupAndModeKept",
       [](const TempDir& d) {
         Old(d.file("out.mml"), 0640);
         ASSERT_EQ(::chown(d.file("out.mml").c_str(), kNobody, kNobody), 0);
       },
       "out.mml", 0, "",
       [](const TempDir& d, const test::RunResult&) {
         EXPECT_EQ(ReadFile(d.file("out.mml")), kOut);
         const struct stat st = StatOf(d.file("out.mml"));
         EXPECT_EQ(st.st_uid, kNobody);
         EXPECT_EQ(st.st_gid, kNobody);
         EXPECT_EQ(st.st_mode & 07777, 0640u);
       },
       Needs::Root},
      // The new file could not be given the owner: the old one is written into instead.
      {"WritableFileOfAnotherOwnerKeepsItsOwner",
       [](const TempDir& d) {
         fs::create_directory(d.path() / "shared");
         ::chmod(d.file("shared").c_str(), 0777);
         Old(d.file("shared/out.mml"), 0666);
       },
       "shared/out.mml", 0, "",
       [](const TempDir& d, const test::RunResult&) {
         EXPECT_EQ(ReadFile(d.file("shared/out.mml")), kOut);
         EXPECT_EQ(StatOf(d.file("shared/out.mml")).st_uid, 0u);
       },
       Needs::Root, true},
      {"ReadOnlyFileRefused", [](const TempDir& d) { Old(d.file("out.mml"), 0444); }, "out.mml", 1,
       "vivivav: error: out.mml: cannot write: Permission denied (the file is read-only)\n",
       [](const TempDir& d, const test::RunResult&) { EXPECT_EQ(ReadFile(d.file("out.mml")), kOld); }, Needs::Nothing,
       true},
      {"UnwritableFolderIsNamed",
       [](const TempDir& d) {
         fs::create_directory(d.path() / "ro");
         ::chmod(d.file("ro").c_str(), 0555);
       },
       "ro/new.mml", 1, "vivivav: error: ro/new.mml: cannot write: Permission denied (folder ro)\n",
       [](const TempDir& d, const test::RunResult&) { EXPECT_FALSE(fs::exists(d.path() / "ro/new.mml")); },
       Needs::Nothing, true},
      {"DirectoryRefused", [](const TempDir& d) { fs::create_directory(d.path() / "out.mml"); }, "out.mml", 1,
       "out.mml: cannot write: is a directory",
       [](const TempDir& d, const test::RunResult&) { EXPECT_TRUE(fs::is_directory(d.path() / "out.mml")); }},
      // link.mml -> sub/hop.mml -> ../real.mml: each step read from the folder of its link.
      {"SymlinkChainFollowedAndKept",
       [](const TempDir& d) {
         fs::create_directory(d.path() / "sub");
         Old(d.file("real.mml"), 0644);
         fs::create_symlink("../real.mml", d.path() / "sub/hop.mml");
         fs::create_symlink("sub/hop.mml", d.path() / "link.mml");
       },
       "link.mml", 0, "",
       [](const TempDir& d, const test::RunResult&) {
         EXPECT_TRUE(fs::is_symlink(d.path() / "link.mml"));
         EXPECT_TRUE(fs::is_symlink(d.path() / "sub/hop.mml"));
         EXPECT_EQ(ReadFile(d.file("real.mml")), kOut);
       }},
      {"DanglingSymlinkCreatesItsTarget",
       [](const TempDir& d) {
         fs::create_directory(d.path() / "sub");
         fs::create_symlink("sub/new.mml", d.path() / "link.mml");
       },
       "link.mml", 0, "",
       [](const TempDir& d, const test::RunResult&) {
         EXPECT_TRUE(fs::is_symlink(d.path() / "link.mml"));
         EXPECT_EQ(ReadFile(d.file("sub/new.mml")), kOut);
       }},
      {"HardLinkedFileWrittenForEveryName",
       [](const TempDir& d) {
         Old(d.file("out.mml"), 0644);
         fs::create_hard_link(d.path() / "out.mml", d.path() / "twin.mml");
       },
       "out.mml", 0, "",
       [](const TempDir& d, const test::RunResult&) {
         EXPECT_EQ(ReadFile(d.file("twin.mml")), kOut);
         EXPECT_EQ(StatOf(d.file("out.mml")).st_ino, StatOf(d.file("twin.mml")).st_ino);
       }},
      {"FifoWrittenInto", MakeFifo, "pipe", 0, "",
       [](const TempDir& d, const test::RunResult&) {
         EXPECT_EQ(DrainFifo(), kOut);
         EXPECT_TRUE(fs::is_fifo(d.path() / "pipe"));
       }},
      // As `vivivav in.mml >(cat)` passes it: a pipe inherited as a descriptor.
      {"InheritedPipeWrittenInto", MakeFifo, "/dev/fd/5", 0, "",
       [](const TempDir&, const test::RunResult&) { EXPECT_EQ(DrainFifo(), kOut); }, Needs::Nothing, false,
       [] { return ::dup2(g_fifo, 5) == 5; }},
      {"DeviceWrittenInto", MakeDev, "/dev/null", 0, "",
       [](const TempDir& d, const test::RunResult&) { EXPECT_TRUE(fs::is_character_file(d.path() / "dev/null")); },
       Needs::PrivateDev},
      {"DevStdoutWrittenInto", MakeDev, "/dev/stdout", 0, "",
       [](const TempDir& d, const test::RunResult& r) {
         EXPECT_EQ(r.out, kOut);
         EXPECT_TRUE(fs::is_symlink(d.path() / "dev/stdout"));
       },
       Needs::PrivateDev},
      {"IncludedFileIsNoOutput",
       [](const TempDir& d) {
         WriteFile(d.file("in.mml"), "#INCLUDE drums.mml\nA c\n");
         WriteFile(d.file("drums.mml"), "B d\n");
       },
       "drums.mml", 1,
       "vivivav: error: drums.mml: 出力ファイルが入力ファイルと同じです (output would overwrite drums.mml, which the "
       "conversion read)\n",
       [](const TempDir& d, const test::RunResult&) { EXPECT_EQ(ReadFile(d.file("drums.mml")), "B d\n"); }},
      {"LongestNameTheFolderTakes", [](const TempDir&) {}, std::string(251, 'n') + ".mml", 0, "",
       [](const TempDir& d, const test::RunResult&) {
         EXPECT_EQ(ReadFile(d.file(std::string(251, 'n') + ".mml")), kOut);
       }},
      // Left by an ended run: with a process id that no process has, and in the form without one.
      // Kept: one of a process that runs (this test), and a file that only looks alike.
      {"StaleTemporariesRemoved",
       [](const TempDir& d) {
         for (const std::string name :
              {".out.mml.vivivav-999999999-7.tmp", ".out.mml.vivivav-1234567.tmp", ".out.mml.vivivav-notes.tmp"})
           WriteFile(d.file(name), "x");
         WriteFile(d.file(".out.mml.vivivav-" + std::to_string(::getpid()) + "-7.tmp"), "x");
       },
       "out.mml",
       0,
       "",
       [](const TempDir& d, const test::RunResult&) {
         EXPECT_FALSE(fs::exists(d.path() / ".out.mml.vivivav-999999999-7.tmp"));
         EXPECT_FALSE(fs::exists(d.path() / ".out.mml.vivivav-1234567.tmp"));
         EXPECT_TRUE(fs::exists(d.path() / ".out.mml.vivivav-notes.tmp"));
         EXPECT_EQ(ReadFile(d.file("out.mml")), kOut);
       },
       Needs::Nothing,
       false,
       {},
       2},
  };
}

class WriteTarget : public testing::TestWithParam<Target> {};

TEST_P(WriteTarget, WrittenAsWhatItIs) {
  const Target& row = GetParam();
  if (std::string why = Unavailable(row.needs); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  WriteFile(dir.file("in.mml"), "A c\n");
  WriteFile(dir.file("s.ini"), "[Out]\nInclude=1\n");
  row.setUp(dir);
  std::function<bool()> inChild = row.inChild;
  if (row.needs == Needs::PrivateDev) inChild = PrivateDev(dir.file("dev"));
  if (row.asNobody && ::geteuid() == 0) inChild = BecomeNobody;

  test::RunResult r =
      test::RunVivivav({"in.mml", row.out}, dir.path().string(), {{"VIVIVAV_INI", dir.file("s.ini")}}, "", inChild);

  EXPECT_EQ(r.status, row.status) << r.err;
  if (row.message.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
  }
  row.check(dir, r);
  EXPECT_EQ(TemporaryFiles(dir.path()), row.temporariesLeft);
  if (g_fifo >= 0) DrainFifo();
}

INSTANTIATE_TEST_SUITE_P(Targets, WriteTarget, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vivivav
