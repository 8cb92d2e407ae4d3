#pragma once

#include "features/media/domain/media_memory_cache.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <list>

namespace talvio {

// Least recently used bytes within a budget of bytes: a write that passes it
// drops the least recently used entries; bytes larger than the whole budget
// are never kept (and leave the cache as it was). Keys are the id, "|" and the
// variant's name. UI thread only.
class MemoryMediaCache final : public MediaMemoryCache {
 public:
  static constexpr qint64 kDefaultBudget = 100'663'296;  // 96 MiB

  explicit MemoryMediaCache(qint64 budget = kDefaultBudget);

  std::optional<QByteArray> read(const Attachment& attachment, MediaVariant variant) override;
  void write(const Attachment& attachment, MediaVariant variant, const QByteArray& bytes) override;
  void evict(const QSet<QString>& mediaIds) override;
  void clear() override;

  qint64 usedBytes() const { return used_; }
  int entryCount() const { return int(entries_.size()); }
  bool contains(const QString& key) const { return index_.contains(key); }

  static QString keyOf(const QString& id, MediaVariant variant);

 private:
  struct Entry {
    QString key;
    QByteArray bytes;
  };
  void remove(std::list<Entry>::iterator it);

  qint64 budget_;
  qint64 used_ = 0;
  // Least recently used first.
  std::list<Entry> entries_;
  QHash<QString, std::list<Entry>::iterator> index_;
};

}  // namespace talvio
