// Writing an output file whole, into whatever its name already stands for.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vivivav {

// A file's bytes as a short head and the pieces of a body written after it, in order: neither a
// byte-order mark before a long text nor the lines of the text need a copy that joins them.
struct FileBytes {
  std::string_view head;
  std::span<const std::string_view> body;
  size_t size() const {
    size_t n = head.size();
    for (auto piece : body) n += piece.size();
    return n;
  }
};

// Writes `bytes` to `path` whole or not at all, treating what is there as a shell redirection
// would: a device, a pipe or an inherited descriptor ("/dev/stdout", "/dev/fd/N") is written
// into; a symbolic link is followed to its target and stays; a regular file is replaced through
// a temporary beside it, flushed to disk before the rename, that takes the old file's mode, owner
// and group; a file with other hard links, or whose owner cannot be given to a new file, is
// rewritten where it lies instead; a file without write permission is refused. Temporaries that
// an ended run left beside the file are removed.
bool WriteBytesAtomic(const std::string& path, FileBytes bytes, std::string& error);

inline bool WriteBytesAtomic(const std::string& path, std::string_view bytes, std::string& error) {
  return WriteBytesAtomic(path, FileBytes{{}, {&bytes, 1}}, error);
}

#ifndef _WIN32
// Writes all of `bytes` into an open descriptor, waiting on a full non-blocking pipe.
bool WriteToDescriptor(int fd, FileBytes bytes, std::string& error);
#endif

}  // namespace vivivav
