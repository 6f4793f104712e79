#include "platform/temp_name.h"

#include <cerrno>
#include <random>
#include <string_view>
#include <system_error>

#include "platform/paths.h"

#ifdef _WIN32
#include <process.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace vivivav {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMark = ".vivivav-";
constexpr std::string_view kSuffix = ".tmp";
// Room for the process id and the random number.
constexpr size_t kNumbersRoom = 2 * 10 + 1;

long long ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return ::getpid();
#endif
}

// "." and as much of the file's name as leaves room for the rest: the same cut for every run, so
// that a later run finds what an earlier one left.
std::string Prefix(const fs::path& target, size_t nameMax) {
  std::string name = PathToUtf8(target.filename());
  const size_t fixed = 1 + kMark.size() + kNumbersRoom + kSuffix.size();
  const size_t room = nameMax > fixed ? nameMax - fixed : 1;
  if (name.size() > room) {
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    name.resize(cut);
  }
  return "." + name + std::string(kMark);
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whether `numbers` (what stands between the mark and the suffix) is that of a temporary left by
// a run that has ended: "PID-N", or a lone number of the form without the process id.
bool LeftByEndedRun(std::string_view numbers) {
  const size_t dash = numbers.find('-');
  if (dash == std::string_view::npos) return AllDigits(numbers);
  std::string_view digits = numbers.substr(0, dash);
  if (!AllDigits(digits) || !AllDigits(numbers.substr(dash + 1))) return false;  // not one of ours
  if (digits.size() > 9) return true;                                            // no process id is that long
  long long pid = std::stoll(std::string(digits));
  if (pid == ProcessId()) return false;  // this run's own, perhaps on another thread
#ifdef _WIN32
  // An open temporary cannot be removed there; a closed one was left by a run that ended.
  return true;
#else
  return pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
#endif
}

}  // namespace

fs::path TemporaryNameBeside(const fs::path& target, size_t nameMax) {
  std::random_device rd;
  const std::string name =
      Prefix(target, nameMax) + std::to_string(ProcessId()) + "-" + std::to_string(rd()) + std::string(kSuffix);
  return target.parent_path() / PathFromUtf8(name);
}

void RemoveStaleTemporaries(const fs::path& target, size_t nameMax) {
  const std::string prefix = Prefix(target, nameMax);
  fs::path dir = target.parent_path();
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end;
  // A folder that cannot be listed is no reason to refuse the write itself.
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = PathToUtf8(it->path().filename());
    if (name.size() <= prefix.size() + kSuffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
      continue;
    std::string_view numbers(name);
    numbers = numbers.substr(prefix.size(), numbers.size() - prefix.size() - kSuffix.size());
    std::error_code typeError;
    if (!LeftByEndedRun(numbers) || !it->is_regular_file(typeError)) continue;
    std::error_code removeError;
    fs::remove(it->path(), removeError);
  }
}

}  // namespace vivivav
