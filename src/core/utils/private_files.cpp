/*
 * Keeps files and folders to the process's user, through a umask for new ones and explicit modes
 * for given paths.
 */
#include "core/utils/private_files.h"

#include <QFile>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace talvio {

namespace fs = std::filesystem;

namespace {
fs::path toPath(const QString& text) { return fs::path(text.toStdU16String()); }
}  // namespace

// Clears 077 from requested modes: 0666 becomes 0600, 0777 becomes 0700.
void keepNewFilesPrivate() { ::umask(S_IRWXG | S_IRWXO); }

void makePrivateDirectory(const QString& path) {
  const fs::path folder = toPath(path);
  fs::create_directories(folder);
  // Also replaces the mode of a folder that already existed; parents keep theirs.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

FolderOwner folderOwner(const QString& path) {
  struct stat info {};
  const QByteArray name = QFile::encodeName(path);
  // Any lstat failure gives none, not just a missing path.
  if (::lstat(name.constData(), &info) != 0) return FolderOwner::none;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() ? FolderOwner::thisUser : FolderOwner::other;
}

void makePrivateFile(const QString& path) {
  const fs::path file = toPath(path);
  std::error_code absent;
  if (!fs::exists(file, absent)) return;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

}  // namespace talvio
