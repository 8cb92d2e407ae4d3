/*
 * Hands out paths for recordings in a private folder and deletes them one by one or all together.
 * The first newRecordingPath checks and makes the folder and keeps it in made_, which holds and
 * clear then prefer to working it out again. A successful clear forgets it, so that the next path
 * makes the folder anew. A path is only a name here: the file is left to whoever records into it.
 */
#include "features/voice/data/temp_dir_voice_file_store.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <stdexcept>

namespace talvio {

namespace {

const QString kVoiceFilesLog = QStringLiteral("talvio.voice");

// The folder exists as a real folder of this user, or is made one (0700).
void ensureVoiceFolder(const QString& folder) {
  if (folderOwner(folder) == FolderOwner::other) {
    throw std::filesystem::filesystem_error("the recordings folder is not this user's",
                                            std::make_error_code(std::errc::permission_denied));
  }
  makePrivateDirectory(folder);
}

}  // namespace

TempDirVoiceFileStore::TempDirVoiceFileStore(QString baseDirectory) : baseDirectory_(std::move(baseDirectory)) {}

QString TempDirVoiceFileStore::directory() const {
  QString base = baseDirectory_;
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (base.isEmpty()) base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  return QDir(base).filePath(QStringLiteral("talvio-voice"));
}

bool TempDirVoiceFileStore::holds(const QString& path) const {
  const QString resolved = QFileInfo(path).canonicalFilePath();
  const QString folder = QFileInfo(made_.value_or(directory())).canonicalFilePath();
  // The slash after the folder keeps out a neighbour such as talvio-voice-old. A path that does
  // not exist resolves to an empty string and is not held.
  return QFileInfo(path).isFile() && !resolved.isEmpty() && !folder.isEmpty() &&
         resolved.startsWith(folder + QLatin1Char('/'));
}

QString TempDirVoiceFileStore::newRecordingPath() {
  if (!made_) {
    const QString folder = directory();
    // A refused folder throws from here, before made_ is set, so the next call checks again.
    ensureVoiceFolder(folder);
    made_ = folder;
  }
  // Milliseconds times 1000, so the last three digits are zeros; the counter keeps two names of
  // the same millisecond apart.
  const qint64 micros = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000;
  const QString name = QStringLiteral("voice-%1-%2.m4a").arg(micros).arg(counter_++);
  return QDir(*made_).filePath(name);
}

void TempDirVoiceFileStore::remove(const QString& path) {
  if (path.isEmpty()) return;
  std::error_code error;
  // A file already gone is no error here, so deleting it twice logs nothing.
  std::filesystem::remove(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
  if (error)
    developerLog(kVoiceFilesLog, LogLevel::warning, QStringLiteral("could not delete a recording: filesystem_error"));
}

QCoro::Task<> TempDirVoiceFileStore::clear() {
  const QString folder = made_.value_or(directory());
  const FolderOwner owner = folderOwner(folder);
  if (owner == FolderOwner::none) {
    made_.reset();
    co_return;
  }
  // Never follow a link or empty another user's folder.
  if (owner == FolderOwner::other) {
    developerLog(kVoiceFilesLog, LogLevel::warning, QStringLiteral("could not clear recordings: filesystem_error"));
    co_return;
  }
  std::error_code error;
  // Links inside the folder are deleted themselves, not what they point to. On an error made_
  // keeps its value.
  std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
  if (error) {
    developerLog(kVoiceFilesLog, LogLevel::warning, QStringLiteral("could not clear recordings: filesystem_error"));
    co_return;
  }
  made_.reset();
}

}  // namespace talvio
