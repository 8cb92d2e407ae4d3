#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

namespace talvio {

// A member's role in a group, from the most to the least powerful.
class GroupRole {
 public:
  enum Value { owner, admin, member };

  constexpr GroupRole(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  // owner, admin, member: declaration order.
  static constexpr std::array<Value, 3> values() { return {owner, admin, member}; }
  // The role whose name equals the text exactly ("admin"); these are also the
  // roles' JSON words.
  static std::optional<GroupRole> tryParse(const QString& name);

  // Owners and admins may manage the group.
  constexpr bool isAdministrator() const { return value_ == owner || value_ == admin; }

  QString name() const;
  // "GroupRole.admin"
  QString toString() const;

 private:
  Value value_;
};

}  // namespace talvio

template <>
struct std::hash<talvio::GroupRole> {
  std::size_t operator()(talvio::GroupRole role) const noexcept {
    return std::hash<int>{}(static_cast<int>(talvio::GroupRole::Value(role)));
  }
};
