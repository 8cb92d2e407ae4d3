/*
 * Gives each pick its own folder under one root, and later deletes the copies one at a time or all
 * together. No state is kept here: the root path is worked out from the temporary directory on
 * every call, so the same directory must be passed to create, test and delete. Deleting one copy
 * depends on the containment test, while the full wipe depends on who owns the root.
 */
#include "features/media/data/picked_copies.h"

#include "core/utils/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>

namespace talvio {

namespace {

const QString kPickedFolder = QStringLiteral("talvio-picked");

// The root exists as a real folder of this user, or can be made one.
void ensurePickedRoot(const QString& root) {
  if (folderOwner(root) == FolderOwner::other) throw std::runtime_error("the folder of picked copies is not this user's");
  makePrivateDirectory(root);
}

}  // namespace

QString pickedCopiesRoot(const QString& temporaryDirectory) {
  const QString base = temporaryDirectory.isEmpty() ? QDir::tempPath() : temporaryDirectory;
  return QDir(base).filePath(kPickedFolder);
}

QString makePickedCopyFolder(const QString& temporaryDirectory) {
  const QString root = pickedCopiesRoot(temporaryDirectory);
  ensurePickedRoot(root);
  // Two picks in millisecond 5000 get 5000000 and 5000001; the 1000 tries end at 5000999, just
  // before the next millisecond's first number.
  qint64 stamp = QDateTime::currentMSecsSinceEpoch() * 1000;
  for (int attempt = 0; attempt < 1000; ++attempt, ++stamp) {
    const QString folder = QDir(root).filePath(QString::number(stamp));
    if (QFileInfo::exists(folder)) continue;
    makePrivateDirectory(folder);
    return folder;
  }
  throw std::runtime_error("no new folder for picked copies");
}

bool isPickedCopy(const QString& path, const QString& temporaryDirectory) {
  const QString root = QFileInfo(pickedCopiesRoot(temporaryDirectory)).canonicalFilePath();
  const QString resolved = QFileInfo(path).canonicalFilePath();
  // Canonical paths are empty for missing files, so those give false. The added slash keeps a
  // sibling such as "talvio-picked2" from matching.
  return !root.isEmpty() && !resolved.isEmpty() && resolved.startsWith(root + QLatin1Char('/'));
}

void deletePickedCopy(const QString& path, const QString& temporaryDirectory) {
  if (!isPickedCopy(path, temporaryDirectory)) return;
  const QFileInfo file(path);
  QFile::remove(file.absoluteFilePath());
  const QString root = QFileInfo(pickedCopiesRoot(temporaryDirectory)).canonicalFilePath();
  QDir folder = file.absoluteDir();
  // A copy lying directly in the root must not take the root with it.
  if (folder.canonicalPath() != root && folder.isEmpty()) folder.rmdir(folder.absolutePath());
}

void wipePickedCopies(const QString& temporaryDirectory) {
  const QString root = pickedCopiesRoot(temporaryDirectory);
  // Only a real folder of ours is emptied; a link is never followed.
  if (folderOwner(root) != FolderOwner::thisUser) return;
  // With an error code, a failed deletion does not throw and the wipe stays best effort. The root
  // goes too; the next pick makes it again.
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(root.toStdU16String()), ignored);
}

}  // namespace talvio
