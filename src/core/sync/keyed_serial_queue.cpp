/*
 * Grants turns per key: acquire() takes a free line or queues behind it, and the end of a Turn
 * calls release(), which wakes the longest waiter.
 */
#include "core/sync/keyed_serial_queue.h"

#include "core/db/query_executor.h"

namespace talvio {

KeyedSerialQueue::Turn::~Turn() {
  // A moved-from Turn has a null queue and releases nothing.
  if (queue_) queue_->release(key_);
}

QCoro::Task<KeyedSerialQueue::Turn> KeyedSerialQueue::acquire(QString key) {
  Line& line = lines_[key];
  if (line.busy) {
    auto waiter = std::make_shared<detail::PendingCall>();
    line.waiting.push_back(waiter);
    co_await waiter->wait();  // the releasing turn handed its place over
  } else {
    line.busy = true;
  }
  co_return Turn(this, key);
}

void KeyedSerialQueue::release(const QString& key) {
  auto it = lines_.find(key);
  if (it == lines_.end()) return;
  if (it->waiting.empty()) {
    lines_.erase(it);
    return;
  }
  // `busy` stays true during the handover, so a new acquire() queues up instead of overtaking the
  // woken waiter.
  auto next = it->waiting.front();
  it->waiting.pop_front();
  next->finish({});
}

}  // namespace talvio
