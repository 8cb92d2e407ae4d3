#pragma once

#include <QString>

#include <array>

namespace talvio {

// The shell's branches; a value's index is its branch index.
class AppBranch {
 public:
  enum Value { chats, calls, settings };

  constexpr AppBranch(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  static constexpr std::array<Value, 3> values() { return {chats, calls, settings}; }

  constexpr int index() const { return static_cast<int>(value_); }
  QString name() const;
  // "AppBranch.calls"
  QString toString() const;

 private:
  Value value_;
};

}  // namespace talvio
