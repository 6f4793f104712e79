#include "platform/file_write.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"
#include "platform/temp_file_guard.h"
#include "platform/temp_name.h"

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace vivivav {

namespace fs = std::filesystem;

namespace {

// As many as the system itself follows before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

std::string Why(int e) { return std::strerror(e); }

std::string FolderOf(const fs::path& target) {
  const fs::path dir = target.parent_path();
  return dir.empty() ? "." : PathToUtf8(dir);
}

std::string InFolder(int e, const fs::path& target) { return Why(e) + " (folder " + FolderOf(target) + ")"; }

// The file a name finally stands for: a symbolic link, or a chain of them, is followed, also to
// a target that does not exist yet (which the write then creates, as a redirection would).
bool FollowLinks(fs::path& p, std::string& error) {
  for (int hops = 0;; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return true;
    if (hops == kMaxLinks) {
      error = Why(ELOOP);
      return false;
    }
    fs::path to = fs::read_symlink(p, ec);
    if (ec) {
      error = ec.message();
      return false;
    }
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
}

#ifndef _WIN32

struct Existing {
  bool exists = false;
  struct stat st {};
};

// Signals that end the process are held while a file is rewritten where it lies, so that an
// interrupt cannot leave it half old and half new.
class HoldEndingSignals {
 public:
  HoldEndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~HoldEndingSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  HoldEndingSignals(const HoldEndingSignals&) = delete;
  HoldEndingSignals& operator=(const HoldEndingSignals&) = delete;

 private:
  sigset_t previous_;
};

// Pieces handed to one writev: the most every system takes.
constexpr size_t kPiecesPerWrite = 1024;

bool WritePieces(int fd, std::span<const std::string_view> pieces, std::string& error) {
  size_t next = 0, offset = 0;  // the first piece not yet written whole, and how much of it is
  for (;;) {
    struct iovec batch[kPiecesPerWrite];
    int count = 0;
    for (size_t i = next; i < pieces.size() && count < static_cast<int>(kPiecesPerWrite); ++i) {
      std::string_view piece = i == next ? pieces[i].substr(offset) : pieces[i];
      if (!piece.empty()) batch[count++] = {const_cast<char*>(piece.data()), piece.size()};
    }
    if (count == 0) return true;
    ssize_t n = ::writev(fd, batch, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {  // a full pipe handed over non-blocking
      struct pollfd ready = {fd, POLLOUT, 0};
      ::poll(&ready, 1, -1);
      continue;
    }
    if (n <= 0) {
      error = n < 0 ? Why(errno) : "nothing written";
      return false;
    }
    for (size_t done = static_cast<size_t>(n); done > 0;) {
      const size_t left = pieces[next].size() - offset;
      if (done < left) {
        offset += done;
        break;
      }
      done -= left;
      ++next;
      offset = 0;
    }
  }
}

// A long text comes as hundreds of thousands of short pieces (a line, its end, a track's letter):
// the system copies them into a file twice as slowly as a few large pieces. So pieces are joined
// into a buffer of this size, and a piece at least kDirectPiece long is written from where it lies.
constexpr size_t kGatherBytes = 1 << 20;
constexpr size_t kDirectPiece = 64 << 10;
// A file's write-back to disk is started each time this much more of it is written, so that the
// flush at the end waits for less.
constexpr off_t kWriteBackBytes = 2 << 20;

class GatheringWriter {
 public:
  // `writeBack`: `fd` is a regular file written from offset 0, whose write-back may be started.
  GatheringWriter(int fd, size_t total, bool writeBack, std::string& error)
      : fd_(fd), writeBack_(writeBack), error_(error) {
    buffer_.reserve(std::min(total, kGatherBytes));
  }

  bool Put(std::string_view piece) {
    if (piece.size() >= kDirectPiece) {
      const std::string_view both[2] = {buffer_, piece};
      const bool ok = Write(both);
      buffer_.clear();
      return ok;
    }
    if (buffer_.size() + piece.size() > kGatherBytes && !Flush()) return false;
    buffer_.append(piece);
    return true;
  }

  bool Flush() {
    const std::string_view all = buffer_;
    const bool ok = Write({&all, 1});
    buffer_.clear();
    return ok;
  }

 private:
  bool Write(std::span<const std::string_view> pieces) {
    if (!WritePieces(fd_, pieces, error_)) return false;
    for (auto piece : pieces) written_ += static_cast<off_t>(piece.size());
#ifdef __linux__
    // Only a hint: whatever goes wrong on the way to the disk, the flush reports.
    if (writeBack_ && written_ - started_ >= kWriteBackBytes) {
      ::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
      started_ = written_;
    }
#endif
    return true;
  }

  int fd_;
  bool writeBack_;
  std::string& error_;
  std::string buffer_;
  off_t written_ = 0, started_ = 0;
};

bool WriteAll(int fd, FileBytes bytes, std::string& error, bool writeBack = false) {
  GatheringWriter out(fd, bytes.size(), writeBack, error);
  if (!out.Put(bytes.head)) return false;
  for (auto piece : bytes.body)
    if (!out.Put(piece)) return false;
  return out.Flush();
}

bool Close(int fd, bool ok, std::string& error) {
  if (::close(fd) != 0 && ok) {
    error = Why(errno);
    return false;
  }
  return ok;
}

// The descriptor that "/dev/stdout", "/dev/stderr", "/dev/fd/N" or "/proc/self/fd/N" stands
// for, when this process has it open for writing; -1 otherwise. Written through as it is, so a
// redirection's offset and its appending hold as for anything the shell handed over.
int InheritedDescriptor(const std::string& path) {
  int fd = -1;
  if (path == "/dev/stdout")
    fd = 1;
  else if (path == "/dev/stderr")
    fd = 2;
  for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (path.size() <= prefix.size() || path.size() > prefix.size() + 6 || path.compare(0, prefix.size(), prefix) != 0)
      continue;
    const std::string digits = path.substr(prefix.size());
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) fd = std::stoi(digits);
  }
  if (fd < 0) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY ? fd : -1;
}

// A device or a pipe is opened and written into: there is no file to replace.
bool WriteIntoStream(const fs::path& target, FileBytes bytes, std::string& error) {
  int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = Why(errno);
    return false;
  }
  return Close(fd, WriteAll(fd, bytes, error), error);
}

// A regular file rewritten where it lies, for a name that cannot be replaced by a new file
// without cutting a hard link or changing the owner.
bool RewriteInPlace(const fs::path& target, const struct stat& old, FileBytes bytes, std::string& error) {
  int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = Why(errno);
    return false;
  }
  const off_t size = static_cast<off_t>(bytes.size());
  // Room for the whole text first, so that a full disk leaves the file as it was.
  if (size > old.st_size) {
    int r = ::posix_fallocate(fd, old.st_size, size - old.st_size);
    if (r != 0 && r != EINVAL && r != EOPNOTSUPP) {
      [[maybe_unused]] int undo = ::ftruncate(fd, old.st_size);
      error = Why(r);
      return Close(fd, false, error);
    }
  }
  bool ok;
  {
    HoldEndingSignals hold;
    ok = ::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes, error, true);
    if (ok && ::ftruncate(fd, size) != 0) ok = false, error = Why(errno);
    if (ok && ::fsync(fd) != 0) ok = false, error = Why(errno);
  }
  return Close(fd, ok, error);
}

// The new file gets the old one's owner, group and mode; false when the owner cannot be given.
bool TakeOwnerAndMode(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) return false;
  return ::fchmod(fd, old.st_mode & 07777) == 0;  // after fchown, which clears set-id bits
}

// The renamed entry itself is made lasting too.
void SyncFolder(const fs::path& target) {
  int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

size_t NameMax(const fs::path& target) {
  const long n = ::pathconf(FolderOf(target).c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<size_t>(n) : 255;
}

bool Replace(const fs::path& target, const Existing& old, FileBytes bytes, std::string& error) {
  const fs::path temp = TemporaryNameBeside(target, NameMax(target));
  TempFileGuard guard(temp.string());
  // A new file gets what the user's umask leaves of rw-rw-rw-, as it would from a redirection.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, old.exists ? 0600 : 0666);
  if (fd < 0) {
    const int e = errno;
    // A writable file in a folder that is not: written into, as a redirection would.
    if (old.exists && (e == EACCES || e == EPERM)) return RewriteInPlace(target, old.st, bytes, error);
    error = InFolder(e, target);
    return false;
  }
  if (old.exists && !TakeOwnerAndMode(fd, old.st)) {
    ::close(fd);
    ::unlink(temp.c_str());
    return RewriteInPlace(target, old.st, bytes, error);
  }
  bool ok = WriteAll(fd, bytes, error, true);
  if (ok && ::fsync(fd) != 0) ok = false, error = Why(errno);
  ok = Close(fd, ok, error);
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false, error = Why(errno);
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  SyncFolder(target);
  return true;
}

bool WriteFileOrStream(const std::string& path, FileBytes bytes, std::string& error) {
  if (int fd = InheritedDescriptor(path); fd >= 0) return WriteAll(fd, bytes, error);
  fs::path target = PathFromUtf8(path);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = "is a directory";
      return false;
    }
    if (!S_ISREG(st.st_mode)) return WriteIntoStream(target, bytes, error);
  }
  if (!FollowLinks(target, error)) return false;
  Existing old;
  old.exists = ::stat(target.c_str(), &old.st) == 0;
  if (!old.exists && errno != ENOENT) {
    error = Why(errno);
    return false;
  }
  RemoveStaleTemporaries(target, NameMax(target));
  if (old.exists) {
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      error = Why(errno) + (errno == EACCES ? " (the file is read-only)" : "");
      return false;
    }
    if (old.st.st_nlink > 1) return RewriteInPlace(target, old.st, bytes, error);
  }
  return Replace(target, old, bytes, error);
}

#else  // _WIN32

// Longest name in UTF-16 units; a name of no more bytes of UTF-8 has no more units.
constexpr size_t kNameMax = 255;

bool PutAll(std::FILE* f, FileBytes bytes) {
  if (std::fwrite(bytes.head.data(), 1, bytes.head.size(), f) != bytes.head.size()) return false;
  for (auto piece : bytes.body)
    if (std::fwrite(piece.data(), 1, piece.size(), f) != piece.size()) return false;
  return true;
}

bool WriteThrough(const fs::path& target, const wchar_t* mode, FileBytes bytes, bool truncate, std::string& error) {
  std::FILE* f = _wfopen(target.c_str(), mode);
  if (!f) {
    error = Why(errno);
    return false;
  }
  bool ok = PutAll(f, bytes) && std::fflush(f) == 0;
  if (ok && truncate) ok = _chsize_s(_fileno(f), static_cast<long long>(bytes.size())) == 0;
  if (ok && truncate) ok = _commit(_fileno(f)) == 0;
  int e = errno;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) error = Why(e ? e : errno);
  return ok;
}

bool Replace(const fs::path& target, FileBytes bytes, std::string& error) {
  const fs::path temp = TemporaryNameBeside(target, kNameMax);
  TempFileGuard guard(temp.string());
  std::FILE* f = _wfopen(temp.c_str(), L"wb");
  if (!f) {
    error = InFolder(errno, target);
    return false;
  }
  bool ok = PutAll(f, bytes) && std::fflush(f) == 0 && _commit(_fileno(f)) == 0;
  int e = errno;
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  if (!ok) {
    error = Why(e ? e : errno);
  } else {
    fs::rename(temp, target, ec);
    if (!ec) return true;
    error = ec.message();
  }
  fs::remove(temp, ec);
  return false;
}

bool WriteFileOrStream(const std::string& path, FileBytes bytes, std::string& error) {
  fs::path target = PathFromUtf8(path);
  if (!FollowLinks(target, error)) return false;
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  if (fs::is_directory(status)) {
    error = "is a directory";
    return false;
  }
  if (fs::exists(status) && !fs::is_regular_file(status)) return WriteThrough(target, L"wb", bytes, false, error);
  RemoveStaleTemporaries(target, kNameMax);
  if (fs::exists(status)) {
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
      error = "Permission denied (the file is read-only)";
      return false;
    }
    if (fs::hard_link_count(target, ec) > 1) return WriteThrough(target, L"r+b", bytes, true, error);
  }
  return Replace(target, bytes, error);
}

#endif

}  // namespace

bool WriteBytesAtomic(const std::string& path, FileBytes bytes, std::string& error) {
  if (path.empty()) {
    error = "no file name";
    return false;
  }
  return WriteFileOrStream(path, bytes, error);
}

#ifndef _WIN32
bool WriteToDescriptor(int fd, FileBytes bytes, std::string& error) { return WriteAll(fd, bytes, error); }
#endif

}  // namespace vivivav
