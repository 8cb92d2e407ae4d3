#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <list>
#include <optional>

namespace talvio {

// Sticker image bytes in least-recently-used order, bounded both by the number
// of images and by their total size: the oldest go first when either is passed.
class StickerImageCache {
 public:
  StickerImageCache(int maxImages, qint64 maxBytes) : maxImages_(maxImages), maxBytes_(maxBytes) {}

  // The bytes, now the most recently used; none when not held.
  std::optional<QByteArray> take(const QString& key);
  bool contains(const QString& key) const { return entries_.contains(key); }
  // Puts the bytes in front, then evicts from the back while over a bound. An
  // image larger than the whole byte budget is not kept.
  void put(const QString& key, QByteArray bytes);
  void drop(const QString& key);

  int count() const { return int(entries_.size()); }
  qint64 bytes() const { return bytes_; }

 private:
  struct Entry {
    QByteArray bytes;
    std::list<QString>::iterator place;
  };
  void evict();

  int maxImages_;
  qint64 maxBytes_;
  qint64 bytes_ = 0;
  // Front: most recently used.
  std::list<QString> order_;
  QHash<QString, Entry> entries_;
};

}  // namespace talvio
