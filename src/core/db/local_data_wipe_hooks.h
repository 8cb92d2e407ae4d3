#pragma once

#include "core/di/build_slot.h"
#include "core/di/provider.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace talvio {

// The per-user services that the local data wipe clears but that belong to
// other features. Each hook gets the wiper's Ref, so it reads the service's
// current instance at the moment of the wipe. An empty hook is skipped; the
// wiring fills them in (src/wiring/local_data_wipe_hooks.cpp).
struct LocalDataWipeHooks {
  // Awaited: the recents-privacy operation (sign-in feature).
  std::function<QCoro::Task<>(const Ref&)> recentsPrivacy;
  // Started, not awaited: shown notifications, the phone badge, staged media.
  std::function<QCoro::Task<>(const Ref&)> clearNotifications;
  std::function<QCoro::Task<>(const Ref&)> clearPhoneBadge;
  std::function<QCoro::Task<>(const Ref&)> wipeMediaStaging;
  // Immediate: the in-memory media cache.
  std::function<void(const Ref&)> clearMediaMemoryCache;
  // Started, not awaited; a failure is logged by the wiper.
  std::function<QCoro::Task<>(const Ref&)> clearVoiceRecordings;
  // Invalidates, in order, after the database: the chat drafts, the chat list
  // query, the app-lock controller and the call controller.
  std::function<void(const Ref&)> invalidatePerUserState;
};

// Builds the hooks; filled by the wiring, which names the features.
extern constinit BuildSlot<std::shared_ptr<const LocalDataWipeHooks>> localDataWipeHooksSlot;
extern const Provider<std::shared_ptr<const LocalDataWipeHooks>> localDataWipeHooksProvider;

}  // namespace talvio
