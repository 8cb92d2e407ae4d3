/*
 * Keeps entries in a list ordered by use and a hash of iterators into that list, so finding,
 * refreshing and dropping an entry needs no search. List, hash and byte total must change
 * together.
 */
#include "features/media/data/memory_media_cache.h"

namespace talvio {

MemoryMediaCache::MemoryMediaCache(qint64 budget) : budget_(budget) {}

QString MemoryMediaCache::keyOf(const QString& id, MediaVariant variant) {
  return id + QLatin1Char('|') + nameOf(variant);
}

void MemoryMediaCache::remove(std::list<Entry>::iterator it) {
  used_ -= it->bytes.size();
  // The hash entry goes first, since the key is read from the list node that the erase destroys.
  index_.remove(it->key);
  entries_.erase(it);
}

std::optional<QByteArray> MemoryMediaCache::read(const Attachment& attachment, MediaVariant variant) {
  const auto found = index_.constFind(keyOf(attachment.id, variant));
  if (found == index_.constEnd()) return std::nullopt;
  // Moves the node to the most recently used end; splicing keeps iterators valid, so the hash
  // needs no update.
  entries_.splice(entries_.end(), entries_, *found);
  return (*found)->bytes;
}

void MemoryMediaCache::write(const Attachment& attachment, MediaVariant variant, const QByteArray& bytes) {
  if (bytes.size() > budget_) return;
  const QString key = keyOf(attachment.id, variant);
  // Replacing drops the old entry first, so its bytes are not counted twice.
  if (const auto found = index_.constFind(key); found != index_.constEnd()) remove(*found);
  entries_.push_back(Entry{key, bytes});
  index_.insert(key, std::prev(entries_.end()));
  used_ += bytes.size();
  while (used_ > budget_ && entries_.size() > 1) remove(entries_.begin());
}

void MemoryMediaCache::evict(const QSet<QString>& mediaIds) {
  if (mediaIds.isEmpty()) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const auto next = std::next(it);
    const qsizetype bar = it->key.lastIndexOf(QLatin1Char('|'));
    if (bar >= 0 && mediaIds.contains(it->key.left(bar))) remove(it);
    it = next;
  }
}

void MemoryMediaCache::clear() {
  entries_.clear();
  index_.clear();
  used_ = 0;
}

}  // namespace talvio
