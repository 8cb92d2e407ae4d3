/*
 * Connects the sticker repository to providers and holds the local state that views need on top of
 * it. Packs and recent stickers stream from the repository, and derived providers filter the pack
 * list or search it. Two notifiers lay local changes over the server's lists: one keeps stickers
 * just sent in front, the other keeps show/hide choices, and both drop an entry once a server list
 * reflects it. Images are loaded by URI and loaded again after a lost connection returns.
 */
#include "features/stickers/application/sticker_providers.h"

#include "core/config/config_providers.h"
#include "core/di/api_providers.h"
#include "shared/realtime/realtime_providers.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/client_message_id.h"
#include "core/network/storage_address.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"
#include "features/messages/domain/outgoing_message.h"
#include "features/people/application/current_user_provider.h"
#include "features/stickers/data/api_sticker_repository.h"

#include <QSet>
#include <QUrl>

namespace talvio {

namespace {

// A status that is not known yet counts as not online.
bool stickerStatusOnline(const AsyncValue<ConnectionStatus>& status) {
  const ConnectionStatus* value = status.valueOrNull();
  return value && *value == ConnectionStatus::online;
}

// Puts the sticker first, drops its earlier copy and cuts the list to the limit. With limit 3 and
// the list A, B, C, sending C gives C, A, B, while sending D gives D, A, B.
QList<Sticker> withStickerInFront(const QList<Sticker>& list, const Sticker& sticker, int limit) {
  QList<Sticker> next{sticker};
  for (const Sticker& other : list) {
    if (next.size() >= limit) break;
    if (other.id != sticker.id) next.append(other);
  }
  return next;
}

}  // namespace

const Provider<std::shared_ptr<ApiStickerRepository>> apiStickerRepositoryProvider{
    QStringLiteral("apiStickerRepositoryProvider"), [](Ref& ref) {
      ApiStickerRepository::Inputs inputs;
      inputs.api = ref.watch(apiClientProvider);
      inputs.monitor = ref.watch(connectionMonitorProvider);
      inputs.foreground = ref.watch(liveSignalProvider);
      inputs.realtime = ref.watch(realtimeFeedProvider);
      inputs.socket = ref.watch(socketSignalProvider);
      // Storage is wherever the backend's answers point, within this build's rule.
      inputs.storageRule = compiledStorageAddressRule();
      auto repository = ApiStickerRepository::create(std::move(inputs));
      // Disposal is a coroutine that this callback cannot wait for, so it is spawned. The
      // callback's own shared_ptr keeps the repository alive until then.
      ref.onDispose([repository] { spawn(repository->dispose()); });
      return repository;
    }};

const Provider<std::shared_ptr<StickerRepository>> stickerRepositoryProvider{
    QStringLiteral("stickerRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<StickerRepository> {
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      return ref.watch(apiStickerRepositoryProvider);
    }};

const StreamProvider<QList<StickerPack>> stickerPacksProvider{
    QStringLiteral("stickerPacksProvider"), [](Ref& ref) { return ref.watch(stickerRepositoryProvider)->watchPacks(); }};

const Provider<AsyncValue<QList<StickerPack>>> panelStickerPacksProvider{
    QStringLiteral("panelStickerPacksProvider"),
    [](Ref& ref) {
      const AsyncValue<QList<StickerPack>> packs = ref.watch(stickerPacksProvider);
      return packs.whenData([](const QList<StickerPack>& all) {
        QList<StickerPack> shown;
        for (const StickerPack& pack : all) {
          // Goes by the flag in the pack list alone; a choice still pending in StickerPackChoices
          // has no effect here until the list reflects it.
          if (pack.isEnabledForMe && !pack.stickers.isEmpty()) shown.append(pack);
        }
        return shown;
      });
    },
    {.autoDispose = true}};

const Family<QString, std::optional<StickerPack>> stickerPackProvider{
    QStringLiteral("stickerPackProvider"),
    [](Ref& ref, const QString& packId) -> std::optional<StickerPack> {
      const AsyncValue<QList<StickerPack>> packs = ref.watch(stickerPacksProvider);
      if (const auto* list = packs.valueOrNull()) {
        for (const StickerPack& pack : *list) {
          if (pack.id == packId) return pack;
        }
      }
      return std::nullopt;
    },
    {.autoDispose = true}};

const FutureFamily<QString, QByteArray> stickerImageProvider{
    QStringLiteral("stickerImageProvider"),
    [](Ref& ref, const QString& uri) -> QCoro::Task<QByteArray> {
      const std::shared_ptr<StickerRepository> repository = ref.watch(stickerRepositoryProvider);
      // Set when this load failed for lack of a connection: it loads again once online.
      auto offline = std::make_shared<bool>(false);
      const Ref self = ref;
      // Set up before the load starts. The callback can run after the coroutine has ended, which
      // is why the flag is shared on the heap and not a plain local.
      ref.listen(connectionStatusProvider, [self, offline](const AsyncValue<ConnectionStatus>& status) {
        if (*offline && stickerStatusOnline(status)) self.invalidateSelf();
      });
      auto loading = repository->stickerImage(uri);
      const Result<QByteArray> result = co_await std::move(loading);
      if (const auto* ok = result.ok()) {
        QByteArray bytes = ok->value;
        co_return bytes;
      }
      // Only a network failure arms the reload above; after any other failure, coming back online
      // changes nothing. The throw turns the result into the provider's error.
      const AppFailure failure = result.err()->failure;
      *offline = failure.is<AppFailureNetwork>();
      throw StickerImageUnavailable{failure};
    },
    {.autoDispose = true}};

const StreamProvider<QList<Sticker>> backendRecentStickersProvider{
    QStringLiteral("backendRecentStickersProvider"), [](Ref& ref) -> Stream<QList<Sticker>> {
      // The id is not passed on, but watching it makes a new stream when the user changes.
      const AsyncValue<std::optional<QString>> user = ref.watch(currentUserIdProvider);
      const std::shared_ptr<StickerRepository> repository = ref.watch(stickerRepositoryProvider);
      // Waits only if there has never been a value; a reload that still holds one carries on with
      // it.
      if (user.isLoading() && !user.hasValue()) return Stream<QList<Sticker>>::never();
      const std::optional<QString>* id = user.valueOrNull();
      // The outer null means that no value is available, the inner one that there is known to be
      // no user. In both cases the repository is not asked.
      if (!id || !*id) return Stream<QList<Sticker>>::empty();
      return repository->watchRecentStickers();
    }};

// Changes its first argument: stickers the server lists leave sentHere, and from then on the
// server's order decides their place. With A, B sent here and B, C from the server, sentHere
// becomes A and the result is A, B, C.
QList<Sticker> RecentStickers::merged(QList<Sticker>& sentHere, const QList<Sticker>& server) {
  QSet<QString> serverIds;
  for (const Sticker& sticker : server) serverIds.insert(sticker.id);
  sentHere.removeIf([&](const Sticker& sticker) { return serverIds.contains(sticker.id); });
  QList<Sticker> state = sentHere;
  for (const Sticker& sticker : server) {
    if (state.size() >= limit) break;
    state.append(sticker);
  }
  // The loop adds nothing past the limit but does not shorten a sentHere that is already longer.
  if (state.size() > limit) state.resize(limit);
  return state;
}

QList<Sticker> RecentStickers::build(Ref& ref) {
  // The value is unused; watching it runs build() again for another user, which clears the
  // stickers the previous one sent.
  ref.watch(currentUserIdProvider);
  sentHere_.clear();
  ref.listen(backendRecentStickersProvider, [this](const AsyncValue<QList<Sticker>>& server) {
    if (const auto* list = server.valueOrNull()) setState(merged(sentHere_, *list));
  });
  // A list the server gave before this build counts at once.
  const AsyncValue<QList<Sticker>> known = ref.read(backendRecentStickersProvider);
  if (const auto* list = known.valueOrNull()) return merged(sentHere_, *list);
  return {};
}

void RecentStickers::send(const QString& chatId, const Sticker& sticker, const std::optional<Message>& replyTo) {
  OutgoingMessage outgoing{chatId, ClientMessageId::generate().value(),
                           StickerContent{sticker.packId, sticker.id, sticker.imageUrl, sticker.altText},
                           replyTo ? replyTo->id : std::nullopt, {}};
  // The pending row is written at once; the outbox carries it from there.
  ref().read(messageRepositoryProvider)->send(std::move(outgoing));
  // Both lists need the sticker: the state shows it now, and sentHere_ keeps it in front when the
  // next server list does not contain it yet.
  sentHere_ = withStickerInFront(sentHere_, sticker, limit);
  setState(withStickerInFront(state(), sticker, limit));
}

const NotifierProvider<RecentStickers> recentStickersProvider{QStringLiteral("recentStickersProvider")};

QHash<QString, bool> StickerPackChoices::build(Ref& ref) {
  // Ends the guards of setEnabled() calls still waiting, so that their answers leave the state
  // alone.
  ref.onDispose([this] { lifetime_.renew(); });
  ref.listen(stickerPacksProvider, [this](const AsyncValue<QList<StickerPack>>& packs) {
    const auto* list = packs.valueOrNull();
    QHash<QString, bool> choices = state();
    if (!list || choices.isEmpty()) return;
    bool changed = false;
    for (const StickerPack& pack : *list) {
      const auto it = choices.constFind(pack.id);
      // A choice goes once the server's flag equals it. If a pack was switched off here, a list
      // that still has it on keeps the choice, so the switch does not jump back; a list that has
      // it off removes it.
      if (it != choices.constEnd() && *it == pack.isEnabledForMe) {
        choices.remove(pack.id);
        changed = true;
      }
    }
    if (changed) setState(choices);
  });
  return {};
}

bool StickerPackChoices::isEnabled(const StickerPack& pack) const {
  const QHash<QString, bool> choices = state();
  return choices.value(pack.id, pack.isEnabledForMe);
}

// Shows the choice at once and takes it back if the request fails; on success it stays until the
// listener in build() sees it confirmed. The pack is taken by value because its id is needed after
// the wait.
QCoro::Task<std::optional<AppFailure>> StickerPackChoices::setEnabled(StickerPack pack, bool enabled) {
  const LifetimeGuard alive = lifetime_.guard();
  QHash<QString, bool> choices = state();
  choices.insert(pack.id, enabled);
  setState(choices);
  const std::shared_ptr<StickerRepository> repository = ref().read(stickerRepositoryProvider);
  auto asking = repository->setPackEnabled(pack.id, enabled);
  const Result<void> result = co_await std::move(asking);
  // The choices went with the last view that kept them: nothing is left to revert.
  if (!alive || !mounted()) co_return std::nullopt;
  if (const Err* err = result.err()) {
    // Read again after the wait: other packs may have been switched meanwhile, and writing back
    // the earlier copy would undo that.
    QHash<QString, bool> after = state();
    after.remove(pack.id);
    setState(after);
    const AppFailure failure = err->failure;
    co_return failure;
  }
  co_return std::nullopt;
}

const NotifierProvider<StickerPackChoices> stickerPackChoicesProvider{QStringLiteral("stickerPackChoicesProvider"),
                                                                     {.autoDispose = true}};

// The true tells a deliberate pick of the recent stickers, which also has no pack, from the
// initial state where nothing was chosen.
StickerPanelChoice StickerPanelTab::select(std::optional<QString> packId) {
  const StickerPanelChoice choice{true, std::move(packId)};
  setState(choice);
  return choice;
}

const NotifierProvider<StickerPanelTab> stickerPanelTabProvider{QStringLiteral("stickerPanelTabProvider")};

}  // namespace talvio
