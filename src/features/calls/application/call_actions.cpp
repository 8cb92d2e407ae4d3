/*
 * Ties the call controller to the window that shows a call, opens chats with a call's peer, and
 * words calls for the screens. The driver provider passes the controller's state to the driver,
 * which reaches back through two callbacks, one for the controller and one for the peer's chat.
 * Screens go through startCallWith, which leaves an existing call alone and asks the driver to
 * show it. For the history, callHistoryDetail joins a direction label, the time from
 * formatCallHistoryWhen and, where there is one, an outcome.
 */
#include "features/calls/application/call_actions.h"

#include "core/router/app_router.h"
#include "core/router/app_router_provider.h"
#include "core/router/app_routes.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/utils/date_labels.h"
#include "features/calls/application/call_media_providers.h"
#include "features/calls/application/call_providers.h"
#include "features/messages/application/conversation_state.h"
#include "features/chats/application/conversation_actions.h"
#include "l10n/app_localizations.h"
#include "l10n/call_texts.h"

namespace talvio {

// Being constinit, the slot is ready before any dynamic initialisation runs, so it does not depend
// on the order in which source files are set up.
constinit BuildSlot<std::shared_ptr<CallMainWindow>> callMainWindowSlot{"callMainWindowSlot"};

const Provider<std::shared_ptr<CallMainWindow>> callMainWindowProvider{
    QStringLiteral("callMainWindowProvider"), [](Ref& ref) { return callMainWindowSlot(ref); }};

const Provider<std::shared_ptr<InAppCallHost>> inAppCallHostProvider{
    QStringLiteral("inAppCallHostProvider"), [](Ref& ref) {
      auto host = std::make_shared<InAppCallHost>(ref.watch(callMainWindowProvider));
      // The callback holds its own shared pointer, so the host still exists when it is disposed
      // of.
      ref.onDispose([host] { host->dispose(); });
      return host;
    }};

const Provider<std::shared_ptr<CallWindowHost>> callWindowHostProvider{
    QStringLiteral("callWindowHostProvider"),
    [](Ref& ref) -> std::shared_ptr<CallWindowHost> { return ref.watch(inAppCallHostProvider); }};

const Provider<std::shared_ptr<DesktopCallWindows>> desktopCallWindowsProvider{
    QStringLiteral("desktopCallWindowsProvider"), [](Ref& ref) -> std::shared_ptr<DesktopCallWindows> {
      // Without calls the driver gets no controller, host or ringtone, and no listener is
      // attached.
      if (!ref.watch(callsAvailableProvider)) return std::make_shared<DesktopCallWindows>();
      auto host = ref.watch(callWindowHostProvider);
      auto ringtone = ref.watch(callRingtoneProvider);
      // The two callbacks can be called after this build is over, so they keep the Ref and check
      // that it is mounted before each use.
      const Ref kept = ref;
      auto controller = [kept]() -> std::shared_ptr<CallController> {
        if (!kept.mounted()) return nullptr;
        return kept.read(callControllerProvider.notifier());
      };
      auto message = [kept](const CallPeer& peer) {
        if (!kept.mounted()) return;
        spawn(openChatWithPeerUsing(kept.read(conversationActionsProvider),
                                    kept.read(composerFocusRequestProvider.notifier()), peer,
                                    kept.read(appRouterProvider)));
      };
      auto driver = std::make_shared<DesktopCallWindows>(std::move(controller), host, std::move(message), ringtone);
      ref.listen(
          callControllerProvider, [driver](const std::optional<Call>& call) { driver->onCallChanged(call); }, true);
      ref.onDispose([driver] { driver->dispose(); });
      return driver;
    }};

void startCallWith(ProviderContainer& container, const CallPeer& peer, CallMedia media) {
  auto driver = container.read(desktopCallWindowsProvider);
  if (container.read(callControllerProvider)) {
    driver->returnToCall();
    return;
  }
  auto controller = container.read(callControllerProvider.notifier());
  // The values are parameters and not captures: captures would go with the temporary lambda at the
  // end of this statement, while parameters live in the coroutine's own frame across the wait.
  spawn([](std::shared_ptr<CallController> controller, CallPeer peer, CallMedia media) -> QCoro::Task<> {
    auto starting = controller->startCall(std::move(peer), media);
    co_await std::move(starting);
  }(controller, peer, media));
}

void returnToCall(ProviderContainer& container) { container.read(desktopCallWindowsProvider)->returnToCall(); }

QCoro::Task<> openChatWithPeerUsing(std::shared_ptr<ConversationActions> actions,
                                    std::shared_ptr<ComposerFocusRequest> focus, CallPeer peer,
                                    std::shared_ptr<AppRouter> router, bool compose, std::function<void()> onFailed) {
  QString chatId;
  // A known chat id skips the server, so this path neither waits nor calls onFailed.
  if (peer.chatId) {
    chatId = *peer.chatId;
  } else {
    auto opening = actions->openDirectChat(peer.id);
    const Result<Chat> chat = co_await std::move(opening);
    if (const Err* err = chat.err()) {
      if (!err->failure.is<AppFailureSessionRevoked>() && onFailed) onFailed();
      co_return;
    }
    chatId = chat.ok()->value.id;
  }
  // The focus request is placed before the navigation, so it is already there when the chat opens.
  if (compose && focus) focus->request(chatId);
  router->go(AppRoutes::chat(chatId));
}

QCoro::Task<> openChatWithPeer(ProviderContainer& container, CallPeer peer, bool compose,
                               std::function<void()> onFailed) {
  // The container is read before the first wait; from then on the inner coroutine lives on its own
  // shared pointers.
  auto opening = openChatWithPeerUsing(container.read(conversationActionsProvider),
                                       container.read(composerFocusRequestProvider.notifier()), std::move(peer),
                                       container.read(appRouterProvider), compose, std::move(onFailed));
  co_await std::move(opening);
}

QString formatCallTimer(std::chrono::seconds elapsed) {
  // A negative time shows as zero. For 3723 seconds the steps below give 1 hour, 62 % 60 = 2
  // minutes and 3 seconds, so "1:02:03"; the hour is left out while it is zero.
  const qint64 s = std::max<qint64>(0, elapsed.count());
  const qint64 h = s / 3600;
  const qint64 m = (s / 60) % 60;
  const qint64 sec = s % 60;
  const QString tail =
      QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(sec, 2, 10, QLatin1Char('0'));
  if (h == 0) return tail;
  return QString::number(h) + QLatin1Char(':') + tail;
}

QString formatCallHistoryDuration(std::chrono::milliseconds length, const AppLocalizations& texts) {
  // The cast drops the rest of a minute: 59,999 ms gives 0 and reads as under a minute, 125
  // minutes splits into 2 hours and 5.
  const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(length).count();
  if (minutes < 1) return texts.calls().underOneMinute();
  if (minutes < 60) return texts.callsDurationMinutes(static_cast<int>(minutes));
  return texts.callsDurationHours(static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
}

QString formatCallHistoryWhen(const QDateTime& time, const AppLocalizations& texts, const QDateTime& now,
                              bool use24Hours) {
  const QDateTime local = time.toLocalTime();
  const QDateTime localNow = now.toLocalTime();
  // Counts calendar days, not spans of 24 hours: 23:50 to 00:10 the next day is 1. Both local
  // dates are placed at midnight UTC so that a clock change, which makes a local day 23 or 25
  // hours long, cannot disturb the count.
  const qint64 days = QDateTime(local.date(), QTime(0, 0), Qt::UTC).daysTo(QDateTime(localNow.date(), QTime(0, 0), Qt::UTC));
  const QString clock = formatClockTime(time, texts.localeName(), use24Hours);
  // A time later than now gives zero or a negative count and also reads as today.
  if (days < 1) return texts.dateTodayAt(clock);
  if (days == 1) return texts.dateYesterdayAt(clock);
  // Stops at six days, since seven days back has the same weekday name as today.
  if (days <= 6) return texts.dateOnAt(formatDatePattern(time, u"EEE", texts.localeName()), clock);
  const bool sameYear = local.date().year() == localNow.date().year();
  return texts.dateOnAt(formatDatePattern(time, sameYear ? u"d MMM" : u"d MMM y", texts.localeName()), clock);
}

QString callHistoryDetail(const CallHistoryEntry& entry, const AppLocalizations& texts, const QDateTime& now,
                          bool use24Hours) {
  const CallTexts& words = texts.calls();
  const bool incoming = entry.direction == CallDirection::incoming;
  const QString label = entry.isMissedIncoming() ? words.missed() : incoming ? words.incoming() : words.outgoing();
  const QString when = formatCallHistoryWhen(entry.time, texts, now, use24Hours);
  std::optional<QString> outcome;
  switch (entry.result) {
    case CallResult::answered:
      // An answered call without a length counts as zero and reads as under a minute.
      outcome = formatCallHistoryDuration(entry.length.value_or(std::chrono::milliseconds(0)), texts);
      break;
    case CallResult::declined:
      outcome = words.declined();
      break;
    case CallResult::missed:
      // A missed incoming call gets no outcome, because its label says so already.
      if (!incoming) outcome = words.noAnswer();
      break;
  }
  if (outcome) return texts.callsDetailWithOutcome(label, when, *outcome);
  return label + QStringLiteral(" · ") + when;
}

}  // namespace talvio
