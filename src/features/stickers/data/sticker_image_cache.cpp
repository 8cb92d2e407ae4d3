/*
 * Keeps keys in a list by use and entries in a hash that point into that list, so no operation
 * searches it; order_, entries_ and bytes_ must change together.
 */
#include "features/stickers/data/sticker_image_cache.h"

namespace talvio {

std::optional<QByteArray> StickerImageCache::take(const QString& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  // splice moves the node itself, so the stored iterator stays valid.
  order_.splice(order_.begin(), order_, it->place);
  return it->bytes;
}

void StickerImageCache::put(const QString& key, QByteArray bytes) {
  // Dropping first keeps a replaced image from being counted twice.
  drop(key);
  if (bytes.size() > maxBytes_) return;
  order_.push_front(key);
  bytes_ += bytes.size();
  entries_.insert(key, Entry{std::move(bytes), order_.begin()});
  evict();
}

void StickerImageCache::drop(const QString& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  bytes_ -= it->bytes.size();
  // key may refer to this very node, as evict passes order_.back(), so it must not be read after
  // this.
  order_.erase(it->place);
  entries_.erase(it);
}

void StickerImageCache::evict() {
  while (!order_.empty() && (int(entries_.size()) > maxImages_ || bytes_ > maxBytes_)) drop(order_.back());
}

}  // namespace talvio
