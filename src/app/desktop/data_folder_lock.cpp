#include "app/desktop/data_folder_lock.h"

#include "core/diagnostics/developer_log.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace talvio {

DataFolderLock::DataFolderLock(QString lockFile) : path_(std::move(lockFile)) {}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

DataFolderLock::State DataFolderLock::take() {
  if (fd_ >= 0) return State::taken;
  QDir().mkpath(QFileInfo(path_).absolutePath());
  const QByteArray native = QFile::encodeName(path_);
  const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    developerLog(QStringLiteral("talvio.desktop"), LogLevel::warning,
                 QStringLiteral("cannot open the data folder's lock: ") + QString::fromLocal8Bit(std::strerror(errno)));
    return State::unavailable;
  }
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    fd_ = fd;
    return State::taken;
  }
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return State::heldByAnother;
  developerLog(QStringLiteral("talvio.desktop"), LogLevel::warning,
               QStringLiteral("cannot lock the data folder: ") + QString::fromLocal8Bit(std::strerror(error)));
  return State::unavailable;
}

}  // namespace talvio
