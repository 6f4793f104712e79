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

// A change that arrives in pieces (truncate, write, close; rename away, write anew) is taken
// as one once the files have been quiet this long.
constexpr int kQuietMs = 60;
#ifdef __linux__
// inotify misses writes through symbolic links and on some network file systems; a slow
// comparison of the noted states catches those.
constexpr int kSafetyNetMs = 1000;
#endif
constexpr int kPollMs = 250;

struct FileState {
  bool exists = false;
  uintmax_t size = 0;
  fs::file_time_type mtime{};
  bool operator==(const FileState&) const = default;
};

FileState StateOf(const fs::path& p) {
  FileState s;
  std::error_code ec;
  auto st = fs::status(p, ec);
  if (ec || !fs::exists(st)) return s;
  s.exists = true;
  if (fs::is_regular_file(st)) s.size = fs::file_size(p, ec);
  s.mtime = fs::last_write_time(p, ec);
  return s;
}

fs::path Absolute(const std::string& file) {
  std::error_code ec;
  fs::path p = fs::absolute(PathFromUtf8(file), ec);
  return (ec ? PathFromUtf8(file) : p).lexically_normal();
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
  std::map<int, fs::path> dirOf;

  Impl() { fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }
  ~Impl() {
    if (fd >= 0) ::close(fd);
  }

  void AddDir(const fs::path& dir) {
    // Writes count when the file is closed, so a file is never read half written.
    const uint32_t mask = IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                          IN_DELETE_SELF | IN_MOVE_SELF;
    int wd = ::inotify_add_watch(fd, dir.c_str(), mask);
    dirs[dir] = wd;
    if (wd >= 0) dirOf[wd] = dir;
  }

  void SyncDirs() {
    if (fd < 0) return;
    std::set<fs::path> wanted;
    for (const auto& entry : files) wanted.insert(entry.first.parent_path());
    for (auto it = dirs.begin(); it != dirs.end();) {
      if (wanted.count(it->first)) {
        ++it;
        continue;
      }
      if (it->second >= 0) {
        ::inotify_rm_watch(fd, it->second);
        dirOf.erase(it->second);
      }
      it = dirs.erase(it);
    }
    for (const auto& dir : wanted)
      if (!dirs.count(dir) || dirs[dir] < 0) AddDir(dir);
  }

  bool Watched(const fs::path& dir, const char* name) const { return files.count(dir / name) > 0; }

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
        auto dir = dirOf.find(e->wd);
        if (dir == dirOf.end()) continue;
        if (e->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
          // The directory went away; it is watched again once it is back.
          dirs[dir->second] = -1;
          dirOf.erase(dir);
          relevant = true;
          continue;
        }
        if (e->len > 0 && Watched(dir->second, e->name)) relevant = true;
      }
    }
    return relevant;
  }

  // 1 readable inotify, 0 timeout, -1 interrupt.
  int PollOnce(int timeoutMs) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {InterruptWakeFd(), POLLIN, 0}};
    int r = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeoutMs);
    if (Interrupted()) return -1;
    if (r < 0) return errno == EINTR ? 0 : -1;
    return (r > 0 && (fds[0].revents & POLLIN)) ? 1 : 0;
  }

  bool WaitInotify() {
    for (;;) {
      int r = PollOnce(kSafetyNetMs);
      if (r < 0) return false;
      bool changed = r > 0 ? DrainEvents() : AnyStateChanged();
      if (r == 0) SyncDirs();  // a directory that was gone may be back
      if (!changed) continue;
      // Let the writer finish before the files are read.
      for (int quiet = 0; quiet < 20; ++quiet) {
        int q = PollOnce(kQuietMs);
        if (q < 0) return false;
        if (q == 0) break;
        DrainEvents();
      }
      SyncDirs();
      NoteAll();
      return true;
    }
  }
#else
  void SyncDirs() {}
#endif

  bool SleepUnlessInterrupted(int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
      if (Interrupted()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !Interrupted();
  }

  bool WaitPolling() {
    for (;;) {
      if (!SleepUnlessInterrupted(kPollMs)) return false;
      if (!AnyStateChanged()) continue;
      if (!SleepUnlessInterrupted(kQuietMs)) return false;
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
    fs::path p = Absolute(f);
    auto old = impl_->files.find(p);
    next[p] = old != impl_->files.end() ? old->second : StateOf(p);
  }
  impl_->files = std::move(next);
  impl_->SyncDirs();
}

bool FileWatcher::WaitForChange() { return impl_->Wait(); }

}  // namespace vivivav
