#include "platform/file_watch.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "platform/interrupt.h"
#include "platform/paths.h"

#ifdef __linux__
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vivivav {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A change that arrives in pieces (truncate, write, close; rename away, write anew) is taken
// as one once the files have been quiet this long.
constexpr int kQuietMs = 60;
// A file still open for writing is read once its writer has been silent this long: a program
// that keeps its file open must not stop the watch for good.
constexpr int kWriterQuietMs = 1000;
// However busy the writers, a change is taken after this long.
constexpr auto kLongestWait = std::chrono::seconds(10);
#ifdef __linux__
// inotify misses writes on some network file systems; a slow comparison of the noted states
// catches those.
constexpr int kSafetyNetMs = 1000;
#endif
constexpr int kPollMs = 250;

struct FileState {
  bool exists = false;
  uintmax_t size = 0;
  fs::file_time_type mtime{};
  fs::perms perms = fs::perms::unknown;  // a file made readable again is a change
  bool operator==(const FileState&) const = default;
};

FileState StateOf(const fs::path& p) {
  FileState s;
  std::error_code ec;
  auto st = fs::status(p, ec);
  if (ec || !fs::exists(st)) return s;
  s.exists = true;
  s.perms = st.permissions();
  if (fs::is_regular_file(st)) s.size = fs::file_size(p, ec);
  s.mtime = fs::last_write_time(p, ec);
  return s;
}

fs::path Absolute(const std::string& file) {
  std::error_code ec;
  fs::path p = fs::absolute(PathFromUtf8(file), ec);
  return (ec ? PathFromUtf8(file) : p).lexically_normal();
}

// The names a file is watched under: as given, and with symbolic links resolved, so that a
// write through a link to another folder is seen in that folder.
std::vector<fs::path> NamesOf(const std::string& file) {
  fs::path p = Absolute(file);
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(p, ec);
  if (ec || resolved == p) return {p};
  return {p, resolved};
}

}  // namespace

struct FileWatcher::Impl {
  std::map<fs::path, FileState> files;  // absolute path -> state noted

  bool AnyStateChanged() const {
    for (const auto& [path, state] : files)
      if (!(StateOf(path) == state)) return true;
    return false;
  }
  void NoteAll() {
    for (auto& [path, state] : files) state = StateOf(path);
  }

#ifdef __linux__
  int fd = -1;
  std::map<fs::path, int> dirs;  // directory -> watch descriptor, -1 while it cannot be watched
  // One folder reached under two paths (a symbolic link) has one descriptor for both.
  std::map<int, std::set<fs::path>> dirsOf;
  std::set<fs::path> beingWritten;  // watched files written to and not yet closed

  Impl() { fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }
  ~Impl() {
    if (fd >= 0) ::close(fd);
  }

  void AddDir(const fs::path& dir) {
    if (fd < 0) return;
    if (auto it = dirs.find(dir); it != dirs.end() && it->second >= 0) return;
    const uint32_t mask = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                          IN_DELETE_SELF | IN_MOVE_SELF;
    int wd = ::inotify_add_watch(fd, dir.c_str(), mask);
    dirs[dir] = wd;
    if (wd >= 0) dirsOf[wd].insert(dir);
  }

  void DropDir(std::map<fs::path, int>::iterator it) {
    int wd = it->second;
    if (wd >= 0) {
      auto& shared = dirsOf[wd];
      shared.erase(it->first);
      if (shared.empty()) {
        ::inotify_rm_watch(fd, wd);
        dirsOf.erase(wd);
      }
    }
    dirs.erase(it);
  }

  void SyncDirs() {
    if (fd < 0) return;
    std::set<fs::path> wanted;
    for (const auto& entry : files) wanted.insert(entry.first.parent_path());
    for (auto it = dirs.begin(); it != dirs.end();) {
      auto next = std::next(it);
      if (!wanted.count(it->first)) DropDir(it);
      it = next;
    }
    for (const auto& dir : wanted) AddDir(dir);
  }

  // Reads the queued events; true when one concerns a watched file.
  bool DrainEvents() {
    alignas(inotify_event) char buffer[16384];
    bool relevant = false;
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (char* p = buffer; p < buffer + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        p += sizeof(inotify_event) + e->len;
        if (e->mask & IN_Q_OVERFLOW) {
          relevant = true;
          continue;
        }
        auto shared = dirsOf.find(e->wd);
        if (shared == dirsOf.end()) continue;
        if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
          // The directory went away; it is watched again once it is back.
          for (const auto& dir : shared->second) dirs[dir] = -1;
          dirsOf.erase(shared);
          relevant = true;
          continue;
        }
        if (e->len == 0) continue;
        for (const auto& dir : shared->second) relevant = Event(dir / e->name, e->mask) || relevant;
      }
    }
    return relevant;
  }

  bool Event(const fs::path& file, uint32_t mask) {
    if (!files.count(file)) return false;
    if (mask & IN_MODIFY) beingWritten.insert(file);
    if (mask & IN_CREATE) {
      // A new empty file is most likely about to be written; a link made is complete.
      std::error_code ec;
      if (fs::is_regular_file(fs::symlink_status(file, ec)) && fs::file_size(file, ec) == 0) beingWritten.insert(file);
    }
    if (mask & (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM)) beingWritten.erase(file);
    return true;
  }

  // 1 readable inotify, 0 timeout, -1 interrupt.
  int PollOnce(int timeoutMs) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {InterruptWakeFd(), POLLIN, 0}};
    int r = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeoutMs);
    if (Interrupted()) return -1;
    if (r < 0) return errno == EINTR ? 0 : -1;
    return (r > 0 && (fds[0].revents & POLLIN)) ? 1 : 0;
  }

  // Waits for a change of a watched file. Events of other files in the same folders (a log, an
  // editor's backup) neither count nor hold back the slow comparison.
  bool WaitInotify() {
    for (auto check = Clock::now() + std::chrono::milliseconds(kSafetyNetMs);;) {
      int r = PollOnce(MsUntil(check));
      if (r < 0) return false;
      bool changed = r > 0 && DrainEvents();
      if (Clock::now() >= check) {
        changed = changed || AnyStateChanged();
        SyncDirs();  // a directory that was gone may be back
        check = Clock::now() + std::chrono::milliseconds(kSafetyNetMs);
      }
      if (!changed) continue;
      // Let the writers finish before the files are read.
      auto last = Clock::now();
      for (auto end = last + kLongestWait; Clock::now() < end;) {
        auto quiet = std::chrono::milliseconds(beingWritten.empty() ? kQuietMs : kWriterQuietMs);
        int q = PollOnce(MsUntil(last + quiet));
        if (q < 0) return false;
        if (q == 0 && Clock::now() >= last + quiet) break;
        if (q > 0 && DrainEvents()) last = Clock::now();
      }
      beingWritten.clear();
      SyncDirs();
      NoteAll();
      return true;
    }
  }

  static int MsUntil(Clock::time_point when) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return ms < 0 ? 0 : static_cast<int>(ms) + 1;
  }
#else
  void SyncDirs() {}
  void AddDir(const fs::path&) {}
#endif

  bool SleepUnlessInterrupted(int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
      if (Interrupted()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !Interrupted();
  }

  std::map<fs::path, FileState> StatesNow() const {
    std::map<fs::path, FileState> now;
    for (const auto& entry : files) now[entry.first] = StateOf(entry.first);
    return now;
  }

  bool WaitPolling() {
    for (;;) {
      if (!SleepUnlessInterrupted(kPollMs)) return false;
      if (!AnyStateChanged()) continue;
      // Taken once two looks in a row find the files the same: a writer has paused or is done.
      auto seen = StatesNow();
      for (auto end = Clock::now() + kLongestWait; Clock::now() < end;) {
        if (!SleepUnlessInterrupted(kQuietMs)) return false;
        auto now = StatesNow();
        if (now == seen) break;
        seen = std::move(now);
      }
      NoteAll();
      return true;
    }
  }

  bool Wait() {
#ifdef __linux__
    if (fd >= 0) return WaitInotify();
#endif
    return WaitPolling();
  }
};

FileWatcher::FileWatcher() : impl_(std::make_unique<Impl>()) {}
FileWatcher::~FileWatcher() = default;

void FileWatcher::Watch(const std::vector<std::string>& files) {
  std::map<fs::path, FileState> next;
  for (const auto& f : files) {
    for (const auto& p : NamesOf(f)) {
      auto old = impl_->files.find(p);
      next[p] = old != impl_->files.end() ? old->second : StateOf(p);
    }
  }
  impl_->files = std::move(next);
  impl_->SyncDirs();
}

void FileWatcher::Add(const std::string& file) {
  for (const auto& p : NamesOf(file)) {
    if (impl_->files.count(p)) continue;
    // The folder first: a change between the two is then seen as an event.
    impl_->AddDir(p.parent_path());
    impl_->files[p] = StateOf(p);
  }
}

bool FileWatcher::WaitForChange() { return impl_->Wait(); }

}  // namespace vivivav
