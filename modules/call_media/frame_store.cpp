/*
 * Keeps a track's newest picture and tells listeners on the application's thread that it changed.
 * Writers swap the picture under the mutex, then queue one notification that covers every frame
 * arriving before it runs. The listener map has no lock, so only that thread may touch it.
 */
#include "frame_store.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <vector>

namespace talvio::callmedia {

QImage FrameStore::latest() const {
  const std::lock_guard lock(mutex_);
  return latest_;
}

std::uint64_t FrameStore::frameCount() const {
  const std::lock_guard lock(mutex_);
  return count_;
}

int FrameStore::addListener(std::function<void()> changed) {
  const int id = nextListener_++;
  listeners_[id] = std::move(changed);
  return id;
}

void FrameStore::removeListener(int id) { listeners_.erase(id); }

void FrameStore::push(QImage frame) {
  {
    const std::lock_guard lock(mutex_);
    latest_ = std::move(frame);
    ++count_;
  }
  notifyLater();
}

void FrameStore::clear() {
  {
    const std::lock_guard lock(mutex_);
    latest_ = QImage();
  }
  notifyLater();
}

void FrameStore::notifyLater() {
  if (notifying_.exchange(true)) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(
      app,
      [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->notify();
      },
      Qt::QueuedConnection);
}

void FrameStore::notify() {
  // Cleared before the listeners run, so a frame pushed during the loop queues another round.
  notifying_.store(false);
  std::vector<int> ids;
  for (const auto& [id, listener] : listeners_) ids.push_back(id);
  for (const int id : ids) {
    const auto found = listeners_.find(id);
    if (found == listeners_.end()) continue;
    // A copy, so a listener that removes itself does not destroy the function still running.
    auto listener = found->second;
    listener();
  }
}

}  // namespace talvio::callmedia
