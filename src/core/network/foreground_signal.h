#pragma once

#include "core/utils/reactive/stream.h"
#include "core/utils/reactive/value_stream.h"

#include <memory>

namespace talvio {

// Whether the app is in the foreground (or visible, or live: the wiring
// decides which lifecycle signal a consumer gets).
class ForegroundSignal {
 public:
  virtual ~ForegroundSignal() = default;
  virtual bool isForeground() const = 0;
  // Later changes only: read isForeground() for the current value.
  virtual Stream<bool> watch() const = 0;
};

// A foreground signal over a value and its change stream, given at
// construction (the wiring hands it a mirror of a lifecycle signal).
class ValueForegroundSignal final : public ForegroundSignal {
 public:
  explicit ValueForegroundSignal(std::shared_ptr<ValueStream<bool>> value) : value_(std::move(value)) {}
  // `initial` is the source's current value, never a default.
  explicit ValueForegroundSignal(bool initial) : value_(std::make_shared<ValueStream<bool>>(initial)) {}

  bool isForeground() const override { return value_->value(); }
  Stream<bool> watch() const override { return value_->changes(); }
  // An equal value changes nothing; after dispose nothing is emitted.
  void setForeground(bool value) { value_->set(value); }
  void dispose() { value_->close(); }

 private:
  std::shared_ptr<ValueStream<bool>> value_;
};

// Whether the realtime socket is connected.
class SocketSignal {
 public:
  virtual ~SocketSignal() = default;
  virtual bool isConnected() const = 0;
  // Later changes only.
  virtual Stream<bool> watch() const = 0;
};

class ValueSocketSignal final : public SocketSignal {
 public:
  explicit ValueSocketSignal(bool initial) : value_(initial) {}

  bool isConnected() const override { return value_.value(); }
  Stream<bool> watch() const override { return value_.changes(); }
  void setConnected(bool value) { value_.set(value); }
  void dispose() { value_.close(); }

 private:
  ValueStream<bool> value_;
};

}  // namespace talvio
