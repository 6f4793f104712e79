// A process that converts again and again (--watch, the window, an editor's server) keeps no
// more memory after ten thousand conversions than after a hundred.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/driver.h"
#include "core/host.h"
#include "core/session.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VIVIVAV_TRACKED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VIVIVAV_TRACKED_ALLOCATOR 1
#endif
#endif

namespace vivivav {
namespace {

// Resident bytes of this process; 0 where /proc is not there. (Unused under the sanitizers.)
[[maybe_unused]] size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  return resident * 4096;
}

// Round `i` of an edited song: every round brings texts no round before had (tempo, lengths,
// commands the table does not know, macro names), as typing into a song does.
[[maybe_unused]] std::string Song(int i) {
  const std::string n = std::to_string(i);
  return "#Title round " + n + "\r\n" + "$m" + n + " c8 d%" + std::to_string(1 + i % 90) + "\r\n" + "@DL1 = { 8 16 v" +
         std::to_string(i % 15) + " }\r\n" + "A t" + std::to_string(60 + i) + " l" + std::to_string(1 + i % 64) +
         " o4 POR16 SX" + n + " $m" + n + " e4*g4 DL1 c4 r4 {c d e}" + std::to_string(2 + i % 7) + " DLOF\r\n" +
         "B @t1," + n + " o3 [c4 g4 | e4]" + std::to_string(2 + i % 5) + " W" + n + "Z b2\r\n" + "C Y" + n + "a Y" + n +
         "b Y" + n + "c Y" + n + "d V" + n + "longer" + " c" + std::to_string(1 + i % 32) + "\r\n";
}

TEST(RepeatedConversions, ResidentMemoryStaysWhereItWasAfterTheFirstHundred) {
#ifdef VIVIVAV_TRACKED_ALLOCATOR
  GTEST_SKIP() << "a sanitizer's allocator keeps freed memory on purpose";
#else
  if (ResidentBytes() == 0) GTEST_SKIP() << "no /proc/self/statm here";
  Session session;
  session.settings.Delay = 1;
  session.settings.CompileTrack = "ABC";
  session.workerThreads = 2;
  RecordingHost host;
  size_t afterHundred = 0;
  constexpr int kRounds = 10000;
  for (int i = 1; i <= kRounds; ++i) {
    // As the driver converts, but into memory: ten thousand file writes would measure the disk.
    Conversion conv(session, host);
    conv.stdinBytes = Song(i);
    conv.releaseTrackWork = true;
    RunConversion(conv, kStandardStream, 1);
    ASSERT_FALSE(BuildOutputText(conv).empty()) << "round " << i;
    if (i == 100) afterHundred = ResidentBytes();
  }
  const size_t afterLast = ResidentBytes();
  EXPECT_LT(afterLast, afterHundred + 3 * 1024 * 1024)
      << "after round 100: " << afterHundred << " bytes, after round " << kRounds << ": " << afterLast;
#endif
}

}  // namespace
}  // namespace vivivav
