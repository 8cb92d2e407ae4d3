#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace talvio {

// Per chat, the run of sequence numbers that thread reads have seen whole
// (deleted messages included), so the store holds every message of it. A
// cached page of older messages is trusted only inside this run; anywhere else
// the store may have a hole that the backend has to fill.
class ThreadWatermarks {
 public:
  struct Range {
    qint64 low = 0;
    qint64 high = 0;
    bool operator==(const Range&) const = default;
  };

  // A thread read saw every message with a seq in [low, high]. A run that meets
  // the known one widens it; a separate one replaces it only when it is newer.
  void noteRead(const QString& chatId, qint64 low, qint64 high);
  void forget(const QString& chatId);
  std::optional<Range> range(const QString& chatId) const;
  // Whether every message with a seq in [low, high] has been read.
  bool covers(const QString& chatId, qint64 low, qint64 high) const;

 private:
  QHash<QString, Range> ranges_;
};

}  // namespace talvio
