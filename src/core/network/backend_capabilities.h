#pragma once

#include "core/config/backend.h"
#include "core/di/provider.h"

#include <QString>

#include <cstddef>

namespace talvio {

// Which features the backend offers.
struct BackendCapabilities {
  bool markUnread = false;
  bool typing = false;
  bool deviceApproval = false;
  bool push = false;
  bool listAllPeople = false;
  bool reportMessage = false;
  bool deleteAccount = false;
  bool calls = false;
  bool blocking = false;
  bool mixedAlbums = false;

  // The real backend's switches, or all on for any other backend.
  static BackendCapabilities of(Backend backend);

  // "BackendCapabilities(markUnread: false, typing: false, ..., calls: true)".
  QString toString() const;
  std::size_t hash() const;
  bool operator==(const BackendCapabilities&) const = default;
};

// Follows the build's backend setting; kept alive.
extern const Provider<BackendCapabilities> backendCapabilitiesProvider;

}  // namespace talvio

template <>
struct std::hash<talvio::BackendCapabilities> {
  std::size_t operator()(const talvio::BackendCapabilities& c) const noexcept { return c.hash(); }
};
