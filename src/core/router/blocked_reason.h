/*
 * Models why access is blocked as a value that holds exactly one of nine alternatives, some with
 * details. Values are made through the static factories, since the constructor from a variant is
 * private, and read back with as() or by visiting variant(). Equality and the std::hash
 * specialisation at the end let a reason be compared and used as a key in unordered containers.
 */
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <variant>

namespace talvio {

struct BlockedSignedOutRemotely {
  // True when an administrator ended the session, false when the user did from
  // another device; absent when unknown or for inactivity.
  std::optional<bool> byAdministrator;
  bool inactive = false;
  bool operator==(const BlockedSignedOutRemotely&) const = default;
};
// An alternative without fields: the type alone carries the meaning, so two of them always compare
// equal.
struct BlockedPasswordReset {
  bool operator==(const BlockedPasswordReset&) const = default;
};
struct BlockedSuspended {
  bool operator==(const BlockedSuspended&) const = default;
};
struct BlockedDeactivated {
  bool operator==(const BlockedDeactivated&) const = default;
};
struct BlockedAccountDeleted {
  bool operator==(const BlockedAccountDeleted&) const = default;
};
struct BlockedDeviceLimitReached {
  // The factory has no default for this, so a caller using it must state the limit.
  int maxDevices = 0;
  bool operator==(const BlockedDeviceLimitReached&) const = default;
};
struct BlockedRequestRejected {
  // The administrator's words; never shown in a text form.
  std::optional<QString> reason;
  bool operator==(const BlockedRequestRejected&) const = default;
};
struct BlockedTooManyPinAttempts {
  bool operator==(const BlockedTooManyPinAttempts&) const = default;
};
// The sign-in was rejected on another of the user's devices.
struct BlockedDeviceRejected {
  bool operator==(const BlockedDeviceRejected&) const = default;
};

// Why the gate is blocked.
class BlockedReason {
 public:
  using Variant = std::variant<BlockedSignedOutRemotely, BlockedPasswordReset, BlockedSuspended, BlockedDeactivated,
                               BlockedAccountDeleted, BlockedDeviceLimitReached, BlockedRequestRejected,
                               BlockedTooManyPinAttempts, BlockedDeviceRejected>;

  // Called without arguments, it describes a sign-out of unknown origin that is not marked as
  // inactivity.
  static BlockedReason signedOutRemotely(std::optional<bool> byAdministrator = std::nullopt, bool inactive = false) {
    return BlockedReason(BlockedSignedOutRemotely{byAdministrator, inactive});
  }
  static BlockedReason passwordReset() { return BlockedReason(BlockedPasswordReset{}); }
  static BlockedReason suspended() { return BlockedReason(BlockedSuspended{}); }
  static BlockedReason deactivated() { return BlockedReason(BlockedDeactivated{}); }
  static BlockedReason accountDeleted() { return BlockedReason(BlockedAccountDeleted{}); }
  static BlockedReason deviceLimitReached(int maxDevices) {
    return BlockedReason(BlockedDeviceLimitReached{maxDevices});
  }
  // Taken by value and moved in, so a caller's temporary is not copied. No argument means that no
  // words were given.
  static BlockedReason requestRejected(std::optional<QString> reason = std::nullopt) {
    return BlockedReason(BlockedRequestRejected{std::move(reason)});
  }
  static BlockedReason tooManyPinAttempts() { return BlockedReason(BlockedTooManyPinAttempts{}); }
  static BlockedReason deviceRejected() { return BlockedReason(BlockedDeviceRejected{}); }

  const Variant& variant() const { return variant_; }
  // Returns null when another alternative is held, so the result doubles as a test of the kind.
  // The pointer leads into this object and must not outlive it or an assignment to it. A T that is
  // not one of the alternatives does not compile.
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&variant_);
  }

  // "signedOutRemotely", ...; the blocked screen keys its page "blocked." + name.
  QString name() const;
  // "BlockedReason.deviceLimitReached(maxDevices: 3)"; never shows the rejection reason.
  QString toString() const;
  // Built from the alternative's index and the fields that equality compares, so equal reasons
  // hash alike. A field added to an alternative changes equality by itself, but the hash only by
  // hand.
  std::size_t hash() const;

  // Compares the kind first, then its fields: deviceLimitReached(3) differs from
  // deviceLimitReached(5).
  bool operator==(const BlockedReason&) const = default;

 private:
  explicit BlockedReason(Variant variant) : variant_(std::move(variant)) {}
  Variant variant_;
};

}  // namespace talvio

// Stands outside namespace talvio because a std template cannot be specialised from within it.
template <>
struct std::hash<talvio::BlockedReason> {
  std::size_t operator()(const talvio::BlockedReason& reason) const noexcept { return reason.hash(); }
};
