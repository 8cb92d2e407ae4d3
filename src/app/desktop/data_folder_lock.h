#pragma once

#include <QString>

namespace talvio {

// Holds a data folder for one process at a time: whoever takes it may open
// the store there. The lock is the kernel's (flock on a file in the folder),
// so it goes with the process however the process ends; nothing is left for
// the next start to clean up.
class DataFolderLock final {
 public:
  enum class State {
    // This process holds the folder.
    taken,
    // Another running process holds it.
    heldByAnother,
    // The folder cannot be locked at all (not writable, no locks on its file
    // system): nobody can tell who else uses it.
    unavailable,
  };

  // `lockFile` lies in the folder it stands for; the folder is made when missing.
  explicit DataFolderLock(QString lockFile);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // Tries once, without waiting.
  State take();
  bool held() const { return fd_ >= 0; }
  QString path() const { return path_; }

 private:
  QString path_;
  int fd_ = -1;
};

}  // namespace talvio
