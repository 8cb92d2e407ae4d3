#pragma once

// The reactive dependency-and-state container, in one include.
//
// Declaring (as inline const globals; the name is the variable's name):
//   inline const Provider<std::shared_ptr<ApiClient>> apiClientProvider{
//       "apiClientProvider", [](Ref& ref) { return std::make_shared<ApiClient>(ref.watch(appConfigProvider)); }};
//   inline const FutureProvider<Chat> chatProvider{"chatProvider", [](Ref& ref) -> QCoro::Task<Chat> {...},
//                                                  {.autoDispose = true, .retry = someRule}};
// Kinds: Provider (plain value), FutureProvider (a coroutine), StreamProvider
// (a Stream), NotifierProvider (a Notifier or AsyncNotifier subclass), and a
// family of each (Family, FutureFamily, StreamFamily, NotifierFamily).
//
// Lifecycle:
// - A provider is built at its first use (read, watch or listen).
// - Kept-alive providers (the default) stay until invalidated or until the
//   container goes. Auto-dispose ones go at the end of the event-loop turn in
//   which the last listener or watcher left; reads alone do not keep them.
// - When a watched provider changes or is invalidated, the watcher's disposal
//   callbacks run (watchers before what they watch) and it is built again:
//   at once while something listens to it, else at its next use.
// - A failed build rethrows its error to every reader; the retry rule (the
//   provider's, else the container's default) may build it again later.
// - Watchers and listeners hear of a change only when the value differs by
//   operator==; for a type without one, every new value counts as a change.
//   Hold services as std::shared_ptr (compared by identity).
#include "core/di/async_value.h"
#include "core/di/family.h"
#include "core/di/notifier.h"
#include "core/di/provider.h"
#include "core/di/provider_container.h"
#include "core/di/ref.h"
#include "core/di/retry.h"
#include "core/di/stream_provider.h"
