#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <deque>
#include <memory>

namespace talvio {

namespace detail {
class PendingCall;
}

// Runs the work of one key one at a time, in call order; different keys run freely.
class KeyedSerialQueue {
 public:
  class Turn {
   public:
    Turn(KeyedSerialQueue* queue, QString key) : queue_(queue), key_(std::move(key)) {}
    Turn(Turn&& other) noexcept : queue_(std::exchange(other.queue_, nullptr)), key_(std::move(other.key_)) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    ~Turn();

   private:
    KeyedSerialQueue* queue_;
    QString key_;
  };

  // Waits until every earlier turn of `key` has ended; the turn ends when the result goes.
  QCoro::Task<Turn> acquire(QString key);

 private:
  void release(const QString& key);

  struct Line {
    bool busy = false;
    std::deque<std::shared_ptr<detail::PendingCall>> waiting;
  };
  QHash<QString, Line> lines_;
};

}  // namespace talvio
