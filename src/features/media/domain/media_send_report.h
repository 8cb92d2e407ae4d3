#pragma once

#include "features/media/domain/local_file.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace talvio {

// What one send queued and what it refused.
struct MediaSendReport {
  // Messages handed to the repository.
  int sentCount = 0;
  // Files refused for size, in the order met; one refused after staging
  // carries its staged size.
  QList<LocalFile> tooLarge;
  // Files that could not be staged.
  int unreadableCount = 0;
  // Client ids of the queued messages, in the order queued.
  QStringList clientIds;

  bool operator==(const MediaSendReport&) const = default;
  // Adds another report's counts and lists after this one's.
  MediaSendReport merged(const MediaSendReport& other) const;
  QString toString() const;
};

}  // namespace talvio
