// Notices changes to a set of files: inotify on their directories on Linux, polling elsewhere.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vivivav {

class FileWatcher {
 public:
  FileWatcher();
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  // Makes `files` the watched set. Files new to the set are noted as they are now; the others
  // keep the state noted before, so a change made in between is still seen.
  void Watch(const std::vector<std::string>& files);

  // Adds one file (present or not) to the set, noted as it is now, and watches it from this
  // moment; call it before the file is read, so that a change made while it is read counts.
  void Add(const std::string& file);

  // Waits until a watched file is created, written, replaced or removed, and notes the new
  // state (true); false when an interrupt came (see platform/interrupt.h). A file that is being
  // written is waited for until its writer closes it or it has been quiet for a second.
  bool WaitForChange();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vivivav
