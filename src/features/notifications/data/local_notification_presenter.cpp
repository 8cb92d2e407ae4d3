/*
 * Talks to the desktop notification service over D-Bus and keeps track of which chat owns which
 * notification id. initialize() must come first: it connects the signals, asks what the service
 * supports and loads the ids left by an earlier run, and the show and clear calls wait for it or
 * give up. Showing a chat sends Notify and records the returned id; clearing forgets the id and
 * then closes it. The service's signals lead back through the same records to a response or a
 * removal. Changes to the records are written to the secure store.
 */
#include "features/notifications/data/local_notification_presenter.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/security/secure_store.h"
#include "core/security/secure_store_keys.h"
#include "core/utils/reactive/stream_await.h"
#include "core/utils/signal_wait.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>
#include <QCoroTask>

namespace talvio {

using namespace Qt::StringLiterals;

namespace {

const QString kLocalNotificationPresenterLog = u"talvio.notifications"_s;
const QString interfaceName = u"org.freedesktop.Notifications"_s;

QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message) {
  // Waits up to 5000 ms without blocking the UI thread. An error or a timeout comes back as a
  // message that is not a ReplyMessage, so callers must check the type before they use the
  // arguments.
  auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(message, 5000));
  if (!watcher->isFinished()) {
    auto finishing = awaitSignal(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_await std::move(finishing);
  }
  const QDBusMessage reply = watcher->reply();
  co_return reply;
}

}  // namespace

// Keeps the two maps exact inverses. With chat A at id 5, show(A, 7) drops 5 from byId_; a
// following show(B, 7) drops A from byChat_, which leaves only B and 7 paired.
void ShownNotifications::show(const QString& chatId, quint32 id) {
  if (const auto old = byChat_.constFind(chatId); old != byChat_.constEnd() && *old != id) byId_.remove(*old);
  // A reused id of another chat belongs to this chat now.
  if (const auto other = byId_.constFind(id); other != byId_.constEnd() && *other != chatId) byChat_.remove(*other);
  byChat_.insert(chatId, id);
  byId_.insert(id, chatId);
}

std::optional<quint32> ShownNotifications::idOf(const QString& chatId) const {
  const auto it = byChat_.constFind(chatId);
  if (it == byChat_.constEnd()) return std::nullopt;
  return *it;
}

std::optional<QString> ShownNotifications::chatOf(quint32 id) const {
  const auto it = byId_.constFind(id);
  if (it == byId_.constEnd()) return std::nullopt;
  return *it;
}

// Returns the id so that the caller can still close the notification after the record is gone.
std::optional<quint32> ShownNotifications::removeChat(const QString& chatId) {
  const auto id = idOf(chatId);
  if (!id) return std::nullopt;
  byChat_.remove(chatId);
  byId_.remove(*id);
  return id;
}

// Ids that belong to no chat here are ignored, which lets the signal handler pass on whatever the
// service reports.
void ShownNotifications::forget(quint32 id) {
  const auto chat = chatOf(id);
  if (!chat) return;
  byId_.remove(id);
  byChat_.remove(*chat);
}

QList<quint32> ShownNotifications::clearAll() {
  QList<quint32> ids = byId_.keys();
  byId_.clear();
  byChat_.clear();
  return ids;
}

LocalNotificationPresenter::LocalNotificationPresenter(QDBusConnection bus, std::shared_ptr<SecureStore> store)
    : bus_(std::move(bus)), store_(std::move(store)) {}

LocalNotificationPresenter::~LocalNotificationPresenter() { dispose(); }

void LocalNotificationPresenter::dispose() { responses_.close(); }

QCoro::Task<> LocalNotificationPresenter::initialize(NotificationTexts texts) {
  // Texts are replaced on each call, even when already initialised, so later notifications use the
  // new wording.
  texts_ = std::move(texts);
  if (ready_) co_return;
  if (initializing_) {
    // A second call during the start waits for the first one instead of connecting the signals
    // twice.
    auto waiting = awaitReady();
    co_await std::move(waiting);
    co_return;
  }
  initializing_ = true;
  auto starting = start();
  co_await std::move(starting);
  // Cleared before the event goes out, so nobody starts waiting for an event that has already
  // passed. The event is sent after a failed start too, with false, and a later initialize() tries
  // again.
  initializing_ = false;
  initialized_.add(ready_);
}

// Gives false at once when no initialisation was ever begun, as well as after one that failed.
QCoro::Task<bool> LocalNotificationPresenter::awaitReady() {
  if (initializing_) {
    auto waiting = firstOf(initialized_.stream());
    co_await std::move(waiting);
  }
  co_return ready_;
}

QCoro::Task<> LocalNotificationPresenter::start() {
  if (!bus_.isConnected()) {
    developerLog(kLocalNotificationPresenterLog, LogLevel::warning, u"could not initialise: no session bus"_s);
    co_return;
  }
  // Signals are connected before anything is shown, so no click or closing is missed. The
  // old-style SLOT names must match the slot signatures in the header, as they are looked up at
  // run time.
  const bool invoked =
      bus_.connect(service, path, interfaceName, u"ActionInvoked"_s, this, SLOT(actionInvoked(uint, QString)));
  // Servers of version 1.2 and later send it just before the action; older ones never do.
  bus_.connect(service, path, interfaceName, u"ActivationToken"_s, this, SLOT(activationToken(uint, QString)));
  const bool closed =
      bus_.connect(service, path, interfaceName, u"NotificationClosed"_s, this, SLOT(notificationClosed(uint, uint)));
  if (!invoked || !closed) {
    developerLog(kLocalNotificationPresenterLog, LogLevel::warning,
                 u"could not initialise: "_s + bus_.lastError().name());
    co_return;
  }
  // A server that reads markup in the body would show a message's "<" and "&" as markup.
  QDBusMessage asking = QDBusMessage::createMethodCall(service, path, interfaceName, u"GetCapabilities"_s);
  // A failed answer does not stop the start: bodies then go out unescaped, and with no known owner
  // the ids of an earlier run are not taken over.
  const QDBusMessage capabilities = co_await call(bus_, asking);
  if (capabilities.type() == QDBusMessage::ReplyMessage && !capabilities.arguments().isEmpty()) {
    bodyMarkup_ = capabilities.arguments().first().toStringList().contains(u"body-markup"_s);
    // Asked after the reply, because the call itself can make the bus start the service, which has
    // no owner before that.
    if (bus_.interface()) serviceOwner_ = bus_.interface()->serviceOwner(service).value();
  }
  // Must finish before ready_ is set: until then save() does nothing, so the earlier run's record
  // cannot be overwritten unread.
  auto loading = loadEarlier();
  co_await std::move(loading);
  ready_ = true;
}

QCoro::Task<> LocalNotificationPresenter::loadEarlier() {
  if (!store_) co_return;
  std::optional<QString> stored;
  try {
    auto reading = store_->read(SecureStoreKeys::shownNotifications);
    stored = co_await std::move(reading);
  } catch (...) {
    developerLog(kLocalNotificationPresenterLog, LogLevel::warning,
                 u"could not read the notifications of the last run: "_s, std::current_exception());
    co_return;
  }
  if (!stored) co_return;
  // Unreadable JSON gives an empty object, so it ends like a record without ids and is removed
  // below.
  const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
  const QJsonObject object = document.object();
  const QJsonObject shown = object.value(u"shown"_s).toObject();
  // Another service (a new login, a restarted daemon) gave those ids, or gives them to others now.
  if (!serviceOwner_.isEmpty() && object.value(u"service"_s).toString() == serviceOwner_) {
    for (auto it = shown.constBegin(); it != shown.constEnd(); ++it) {
      const double id = it.value().toDouble();
      // JSON numbers are doubles, so only whole numbers in the quint32 range pass: 7 is kept, 7.5
      // becomes 7 in the cast and fails the comparison, and a missing or zero value fails the
      // lower bound. The range is tested first because casting a double that does not fit is
      // undefined.
      if (id >= 1 && id <= 4294967295.0 && id == double(quint32(id))) earlier_.insert(it.key(), quint32(id));
    }
  }
  // Nothing usable was found, so the record goes away. It is removed directly because save() is
  // still shut at this point.
  if (earlier_.isEmpty()) {
    try {
      auto removing = store_->remove(SecureStoreKeys::shownNotifications);
      co_await std::move(removing);
    } catch (...) {
      developerLog(kLocalNotificationPresenterLog, LogLevel::warning,
                   u"could not forget the notifications of the last run: "_s, std::current_exception());
    }
  }
}

void LocalNotificationPresenter::save() {
  if (!store_ || !ready_) return;
  if (saving_) {
    // The running write picks this up when it ends, so several changes during one write cost one
    // further write.
    saveAgain_ = true;
    return;
  }
  saving_ = true;
  spawn(saveAll());
}

QCoro::Task<> LocalNotificationPresenter::saveAll() {
  // Holds the object for the length of the writes. With no shared owner there is nothing to hold,
  // and the write is given up.
  const std::shared_ptr<LocalNotificationPresenter> self = weak_from_this().lock();
  if (!self) {
    saving_ = false;
    co_return;
  }
  do {
    // Cleared before the snapshot is taken: a change that comes during the write sets it again and
    // brings another round.
    saveAgain_ = false;
    QJsonObject shown;
    // Ids of the earlier run go in first, so that this run's id wins when a chat has both.
    for (auto it = earlier_.constBegin(); it != earlier_.constEnd(); ++it) shown.insert(it.key(), double(it.value()));
    for (auto it = shown_.byChat().constBegin(); it != shown_.byChat().constEnd(); ++it) {
      shown.insert(it.key(), double(it.value()));
    }
    try {
      // With nothing on screen the entry is removed instead of storing an empty one.
      if (shown.isEmpty()) {
        auto removing = store_->remove(SecureStoreKeys::shownNotifications);
        co_await std::move(removing);
      } else {
        const QJsonObject object{{u"service"_s, serviceOwner_}, {u"shown"_s, shown}};
        auto writing = store_->write(SecureStoreKeys::shownNotifications,
                                     QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        co_await std::move(writing);
      }
    } catch (...) {
      developerLog(kLocalNotificationPresenterLog, LogLevel::warning, u"could not keep the notifications on screen: "_s,
                   std::current_exception());
    }
  } while (saveAgain_);
  saving_ = false;
}

QCoro::Task<> LocalNotificationPresenter::showChat(ChatNotification notification) {
  // Without texts there are no button labels, which means initialize() has not been called.
  if (!texts_) co_return;
  auto readying = awaitReady();
  if (!co_await std::move(readying)) co_return;
  // The list alternates key and label. The key "default" stands for a click on the notification
  // itself; the other keys are payloads that carry the chat id, which actionInvoked() reads back.
  QStringList actions{u"default"_s, texts_->open};
  if (notification.previewShown) {
    actions << payloadFor(notification.chatId, NotificationAction::reply) << texts_->reply
            << payloadFor(notification.chatId, NotificationAction::markRead) << texts_->markRead;
  } else {
    // With the preview hidden, reply and mark-read are left out and only opening the chat is
    // offered.
    actions << payloadFor(notification.chatId, NotificationAction::open) << texts_->open;
  }
  QVariantMap hints;
  hints.insert(u"category"_s, u"im.received"_s);
  // The desktop finds the program's name and icon, and its settings for notifications, by it.
  const QString desktopEntry = QGuiApplication::desktopFileName();
  hints.insert(u"desktop-entry"_s, desktopEntry.isEmpty() ? u"talvio"_s : desktopEntry);
  // Normal urgency for mentions too: critical ones pass do-not-disturb and never expire.
  hints.insert(u"urgency"_s, QVariant::fromValue<uchar>(1));
  if (notification.sound) {
    hints.insert(u"sound-name"_s, u"message-new-instant"_s);
  } else {
    hints.insert(u"suppress-sound"_s, true);
  }
  QString body = notification.body;
  if (notification.summary) body += u'\n' + *notification.summary;
  // Done after the summary is joined on, so both parts are escaped: "a<b" is sent as "a&lt;b". A
  // service without markup would show those entities literally, hence the condition.
  if (bodyMarkup_) body = body.toHtmlEscaped();
  // The chat's notification of this run, or of an earlier one, gives way to this one.
  const std::optional<quint32> earlier = earlier_.contains(notification.chatId)
                                             ? std::optional<quint32>(earlier_.value(notification.chatId))
                                             : std::nullopt;
  // This run's id comes first, then the earlier run's; 0 tells the service to make a new
  // notification.
  const quint32 replaces = shown_.idOf(notification.chatId).value_or(earlier.value_or(0));
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interfaceName, u"Notify"_s);
  // The final -1 leaves the time on screen to the service.
  message << u"Talvio"_s << replaces << QString() << notification.title << body << actions << hints << -1;
  const QDBusMessage reply = co_await call(bus_, message);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    developerLog(kLocalNotificationPresenterLog, LogLevel::warning, u"could not show: "_s + reply.errorName());
    co_return;
  }
  // Given up only once the service has accepted the new notification; after a failed call the old
  // id is still known and can be replaced or closed later.
  if (earlier) earlier_.remove(notification.chatId);
  // The returned id is what counts, since the service may give a different one from the id it was
  // asked to replace.
  shown_.show(notification.chatId, reply.arguments().first().toUInt());
  save();
}

QCoro::Task<> LocalNotificationPresenter::close(quint32 id) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interfaceName, u"CloseNotification"_s);
  message << id;
  const QDBusMessage reply = co_await call(bus_, message);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    developerLog(kLocalNotificationPresenterLog, LogLevel::warning,
                 u"could not remove a notification: "_s + reply.errorName());
  }
}

QCoro::Task<> LocalNotificationPresenter::clearChat(QString chatId) {
  auto readying = awaitReady();
  if (!co_await std::move(readying)) co_return;
  // Records are dropped before the close calls, so the NotificationClosed signals that follow find
  // nothing to forget and cause no second write.
  const std::optional<quint32> id = shown_.removeChat(chatId);
  const std::optional<quint32> earlier =
      earlier_.contains(chatId) ? std::optional<quint32>(earlier_.take(chatId)) : std::nullopt;
  if (!id && !earlier) co_return;
  save();
  if (id) co_await close(*id);
  if (earlier) co_await close(*earlier);
}

QCoro::Task<> LocalNotificationPresenter::clearAll() {
  auto readying = awaitReady();
  if (!co_await std::move(readying)) co_return;
  // The ids are gathered first and the records emptied in one go, so a single save covers them all
  // however many closings follow.
  QList<quint32> ids = shown_.clearAll();
  ids += earlier_.values();
  earlier_.clear();
  save();
  for (const quint32 id : ids) co_await close(id);
}

QCoro::Task<std::optional<NotificationResponse>> LocalNotificationPresenter::launchResponse() {
  // The desktop service never starts the program from a notification.
  launchAsked_ = true;
  co_return std::nullopt;
}

void LocalNotificationPresenter::activationToken(uint id, const QString& token) {
  // The signal reaches every listening program, so tokens for notifications that are not ours are
  // ignored. A kept token waits for the action that follows, or goes when the notification closes.
  if (shown_.chatOf(id)) activationTokens_.insert(id, token);
}

void LocalNotificationPresenter::actionInvoked(uint id, const QString& actionKey) {
  // Only notifications this run showed, and still shows, lead anywhere.
  const auto chatId = shown_.chatOf(id);
  // Taken out even if the click leads nowhere, so a token is not left for a later use of the same
  // id.
  const QString token = activationTokens_.take(id);
  if (!chatId || responses_.isClosed()) return;
  // Wayland compositors raise a window only with the token of the click: Qt's
  // next window activation takes it from the environment and uses it up.
  if (!token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
  if (actionKey == u"default"_s) {
    responses_.add(NotificationResponse{*chatId, NotificationAction::open});
    return;
  }
  const auto response = responseOf(actionKey, QString());
  // The chat named in the key must be the one this id belongs to now; a key that does not parse or
  // names another chat is dropped.
  if (!response || response->chatId != *chatId) return;
  responses_.add(*response);
}

void LocalNotificationPresenter::notificationClosed(uint id, uint) {
  // The service tells every program of every notification it closes.
  const bool ours = shown_.chatOf(id).has_value();
  shown_.forget(id);
  activationTokens_.remove(id);
  const qsizetype before = earlier_.size();
  earlier_.removeIf([id](const auto& entry) { return entry.value() == id; });
  // Writes only if a record really changed, so closings of other programs' notifications do not
  // touch the store.
  if (ours || earlier_.size() != before) save();
}

}  // namespace talvio
