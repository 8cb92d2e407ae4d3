/*
 * Copies attachments into one folder under the cache directory, with a subfolder per client id,
 * and deletes them again when told to. Client ids and file names pass through safeStagingName
 * before they become path parts, so staging, releasing and sweeping agree on the folder of an id.
 * Copying and deleting run on worker threads that the coroutines await. Staging reports trouble to
 * its caller, by an exception when no folder can be had and by a failure result when the copy
 * fails; the deleting methods only log theirs.
 */
#include "features/media/data/app_media_staging.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/private_files.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvio {

namespace {

namespace fs = std::filesystem;

const QString kStagingLog = QStringLiteral("talvio.media");
const QString kStagingFolder = QStringLiteral("outbox-media");
// Counted in UTF-8 bytes, not characters, as common Unix file systems limit a single name to 255
// bytes.
constexpr int kStagingNameMaxBytes = 255;
constexpr int kStagingExtensionMaxBytes = 16;

void stagingLog(const QString& text) { developerLog(kStagingLog, LogLevel::warning, text); }

fs::path stagingPathOf(const QString& text) { return fs::path(text.toStdU16String()); }

// `text` cut to at most `bytes` bytes of UTF-8, never inside a character.
QString stagingCutToBytes(const QString& text, int bytes) {
  if (bytes <= 0) return {};
  QString cut;
  int used = 0;
  for (int i = 0; i < text.size();) {
    // A surrogate pair is taken as one step of two units, since half a pair has no valid UTF-8
    // form. With a limit of 4, "aé€" uses 1 + 2 bytes, the 3 of "€" would make 6, and "aé" is
    // returned.
    const int step = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString part = text.mid(i, step);
    const int size = int(part.toUtf8().size());
    if (used + size > bytes) break;
    cut += part;
    used += size;
    i += step;
  }
  return cut;
}

// Whether `path` (existing) lies inside `folder` (existing), both resolved.
bool stagingInside(const QString& path, const QString& folder) {
  const QString resolved = QFileInfo(path).canonicalFilePath();
  const QString root = QFileInfo(folder).canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist, which counts as outside. The added
  // slash keeps a sibling such as "/c/media2" from passing as part of "/c/media".
  return !resolved.isEmpty() && !root.isEmpty() && resolved.startsWith(root + QLatin1Char('/'));
}

// `error` is an errno value, and `size` is filled in only when `ok` is true.
struct StagingCopy {
  bool ok = false;
  qint64 size = 0;
  int error = 0;
};

// Copies at most maxBytes + 1 bytes of a regular file to `target` (created
// 0600, replacing a file of that name). Runs on a worker thread.
StagingCopy stagingCopyFile(const QString& source, const QString& target, qint64 maxBytes) {
  StagingCopy result;
  const QByteArray from = QFile::encodeName(source);
  const QByteArray to = QFile::encodeName(target);
  // Non-blocking, so a FIFO or device never holds the worker; only a regular
  // file goes on.
  const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) {
    result.error = errno;
    return result;
  }
  struct stat info {};
  if (::fstat(in, &info) != 0) {
    result.error = errno;
    ::close(in);
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.error = EINVAL;
    ::close(in);
    return result;
  }
  // The target is a plain new file in our own folder: never a link planted there.
  ::unlink(to.constData());
  // O_EXCL makes the open fail if something took the name again after the unlink, instead of
  // writing into it.
  const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (out < 0) {
    result.error = errno;
    ::close(in);
    return result;
  }
  // The one extra byte lets the caller tell a file over the limit from one exactly at it: with
  // maxBytes 100, a 150-byte file yields a copy of 101 bytes. A negative limit copies nothing and
  // still succeeds with an empty file.
  const qint64 cap = maxBytes < 0 ? 0 : maxBytes + 1;
  QByteArray buffer(256 * 1024, Qt::Uninitialized);
  qint64 copied = 0;
  bool failed = false;
  while (copied < cap) {
    const qint64 want = std::min<qint64>(buffer.size(), cap - copied);
    const ssize_t got = ::read(in, buffer.data(), size_t(want));
    if (got < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      failed = true;
      break;
    }
    if (got == 0) break;
    qint64 written = 0;
    // write may accept fewer bytes than offered, so the rest is offered again until the whole
    // block is out.
    while (written < got) {
      const ssize_t put = ::write(out, buffer.constData() + written, size_t(got - written));
      if (put < 0) {
        if (errno == EINTR) continue;
        result.error = errno;
        failed = true;
        break;
      }
      written += put;
    }
    if (failed) break;
    copied += got;
  }
  ::close(in);
  // Closing can report a write error that was delayed until then; an earlier failure keeps its own
  // error code.
  if (::close(out) != 0 && !failed) {
    result.error = errno;
    failed = true;
  }
  if (failed) {
    ::unlink(to.constData());
    return result;
  }
  result.ok = true;
  result.size = copied;
  return result;
}

// Deletes a folder tree; the error code, 0 on success or when it was absent.
int stagingRemoveTree(const QString& folder) {
  // The overload with an error code reports file system errors there instead of throwing.
  std::error_code error;
  fs::remove_all(stagingPathOf(folder), error);
  return error.value();
}

}  // namespace

// Different names can give the same result: "a/b" and "a:b" both become "a_b". Separators go
// before leading dots, so "../a" turns into ".._a" and then "__a".
QString safeStagingName(const QString& name) {
  static const QRegularExpression unsafe(QStringLiteral("[/\\\\:\\x00-\\x1f]"));
  static const QRegularExpression leadingDots(QStringLiteral("^\\.+"));
  QString safe = name.trimmed();
  safe.replace(unsafe, QStringLiteral("_"));
  safe.replace(leadingDots, QStringLiteral("_"));
  safe = safe.trimmed();
  if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String("..")) return QStringLiteral("file");
  if (safe.toUtf8().size() <= kStagingNameMaxBytes) return safe;
  const int dot = int(safe.lastIndexOf(QLatin1Char('.')));
  const QString extension = dot > 0 ? safe.mid(dot) : QString();
  const int extensionBytes = int(extension.toUtf8().size());
  if (!extension.isEmpty() && extensionBytes <= kStagingExtensionMaxBytes) {
    // The stem gives way so that a short extension survives: 300 letters plus ".jpeg" become 250
    // letters plus the 5 bytes of the extension, 255 in all. A longer extension is cut like the
    // rest of the name.
    return stagingCutToBytes(safe.left(dot), kStagingNameMaxBytes - extensionBytes) + extension;
  }
  return stagingCutToBytes(safe, kStagingNameMaxBytes);
}

QString applicationCacheDirectory() {
  const QString directory = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (directory.isEmpty()) throw std::runtime_error("the platform names no cache location");
  return directory;
}

AppMediaStaging::AppMediaStaging(DirectoryLookup cacheDirectory) : cacheDirectory_(std::move(cacheDirectory)) {}

// Asks for the cache directory at each call, and lets an exception from that lookup through to the
// caller.
QString AppMediaStaging::baseFolder() const { return QDir(cacheDirectory_()).filePath(kStagingFolder); }

// Creates the folders but not the file. The folder must exist before the check below, because
// stagingInside resolves both paths on disk.
QCoro::Task<QString> AppMediaStaging::pathFor(QString clientId, QString fileName) {
  const QString base = baseFolder();
  const QString folder = QDir(base).filePath(safeStagingName(clientId));
  makePrivateDirectory(base);
  makePrivateDirectory(folder);
  const QString path = QDir(folder).filePath(safeStagingName(fileName));
  // Safe names cannot leave the folder; a folder swapped for a link elsewhere could.
  if (!stagingInside(folder, base)) throw std::runtime_error("a staging folder is outside the staging area");
  co_return path;
}

QCoro::Task<Result<LocalFile>> AppMediaStaging::copyIn(QString clientId, LocalFile file, qint64 maxBytes) {
  auto locating = pathFor(clientId, file.fileName);
  const QString target = co_await std::move(locating);
  const QString source = QFileInfo(file.path).canonicalFilePath();
  // A file already at its staged place is returned unchanged. The empty check matters because a
  // missing source and a target not yet made both resolve to an empty path, and would otherwise
  // count as the same file.
  if (!source.isEmpty() && source == QFileInfo(target).canonicalFilePath()) co_return Ok{file};
  auto copying = QtConcurrent::run(
      [source = file.path, target, maxBytes] { return stagingCopyFile(source, target, maxBytes); });
  const StagingCopy copy = co_await copying;
  if (!copy.ok) {
    stagingLog(QStringLiteral("could not stage a file: ") + QString::number(copy.error));
    co_return Err{AppFailure::validation(QStringLiteral("file"), QStringLiteral("unreadable"))};
  }
  LocalFile staged = file;
  staged.path = target;
  // The size is what was really copied, so an oversized file shows as maxBytes + 1. The display
  // name stays the original even where the path holds the cleaned one.
  staged.sizeBytes = copy.size;
  co_return Ok{staged};
}

QCoro::Task<> AppMediaStaging::release(QString clientId) {
  QString base;
  try {
    base = baseFolder();
  } catch (...) {
    stagingLog(QStringLiteral("no cache directory: ") + errorTypeName(std::current_exception()));
    co_return;
  }
  const QString folder = QDir(base).filePath(safeStagingName(clientId));
  auto removing = QtConcurrent::run([folder] { return stagingRemoveTree(folder); });
  const int error = co_await removing;
  if (error != 0) stagingLog(QStringLiteral("could not delete a staged file: ") + QString::number(error));
}

QCoro::Task<> AppMediaStaging::releaseAllExcept(QSet<QString> clientIds) {
  QString base;
  try {
    base = baseFolder();
  } catch (...) {
    stagingLog(QStringLiteral("no cache directory: ") + errorTypeName(std::current_exception()));
    co_return;
  }
  QSet<QString> kept;
  // Folders on disk carry cleaned names, so the ids must be cleaned too or their folders would not
  // match and could be deleted.
  for (const QString& id : clientIds) kept.insert(safeStagingName(id));
  auto sweeping = QtConcurrent::run([base, kept] {
    int removed = 0;
    int error = 0;
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-std::chrono::seconds(kSweepAfter).count());
    const QFileInfoList folders =
        QDir(base).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& folder : folders) {
      // A folder modified within kSweepAfter stays even when its id is not listed, which spares
      // one that copyIn has just begun to fill.
      if (kept.contains(folder.fileName()) || folder.lastModified().toUTC() > before) continue;
      const int failed = stagingRemoveTree(folder.absoluteFilePath());
      if (failed != 0) {
        // The sweep goes on after a failure; only the last error code is reported.
        error = failed;
      } else {
        ++removed;
      }
    }
    return std::pair{removed, error};
  });
  const auto [removed, error] = co_await sweeping;
  if (error != 0) stagingLog(QStringLiteral("could not delete a staged file: ") + QString::number(error));
  if (removed > 0) stagingLog(QStringLiteral("deleted %1 staged folder(s) of no message").arg(removed));
}

// False for a folder, a missing file, and a link inside the staging area that leads out of it,
// because the path is resolved first.
bool AppMediaStaging::holds(const QString& path) const {
  QString base;
  try {
    base = baseFolder();
  } catch (...) {
    return false;
  }
  return QFileInfo(path).isFile() && stagingInside(path, base);
}

// Removes the staging folder itself with everything in it; pathFor creates it anew at the next
// staging.
QCoro::Task<> AppMediaStaging::wipe() {
  QString base;
  try {
    base = baseFolder();
  } catch (...) {
    stagingLog(QStringLiteral("no cache directory: ") + errorTypeName(std::current_exception()));
    co_return;
  }
  auto removing = QtConcurrent::run([base] { return stagingRemoveTree(base); });
  const int error = co_await removing;
  if (error != 0) stagingLog(QStringLiteral("could not wipe staged files: ") + QString::number(error));
}

}  // namespace talvio
