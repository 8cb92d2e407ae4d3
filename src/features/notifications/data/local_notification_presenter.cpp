#include "features/notifications/data/local_notification_presenter.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/signal_wait.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QVariantMap>
#include <QCoroTask>

namespace talvio {

using namespace Qt::StringLiterals;

namespace {

const QString kLocalNotificationPresenterLog = u"talvio.notifications"_s;
const QString interfaceName = u"org.freedesktop.Notifications"_s;

QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message) {
  auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(message, 5000));
  if (!watcher->isFinished()) {
    auto finishing = awaitSignal(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_await std::move(finishing);
  }
  const QDBusMessage reply = watcher->reply();
  co_return reply;
}

}  // namespace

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

std::optional<quint32> ShownNotifications::removeChat(const QString& chatId) {
  const auto id = idOf(chatId);
  if (!id) return std::nullopt;
  byChat_.remove(chatId);
  byId_.remove(*id);
  return id;
}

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

LocalNotificationPresenter::LocalNotificationPresenter(QDBusConnection bus) : bus_(std::move(bus)) {}

LocalNotificationPresenter::~LocalNotificationPresenter() { dispose(); }

void LocalNotificationPresenter::dispose() { responses_.close(); }

QCoro::Task<> LocalNotificationPresenter::initialize(NotificationTexts texts) {
  texts_ = std::move(texts);
  if (ready_) co_return;
  if (!bus_.isConnected()) {
    developerLog(kLocalNotificationPresenterLog, LogLevel::warning, u"could not initialise: no session bus"_s);
    co_return;
  }
  const bool invoked =
      bus_.connect(service, path, interfaceName, u"ActionInvoked"_s, this, SLOT(actionInvoked(uint, QString)));
  // Servers of version 1.2 and later send it just before the action; older ones never do.
  bus_.connect(service, path, interfaceName, u"ActivationToken"_s, this, SLOT(activationToken(uint, QString)));
  const bool closed =
      bus_.connect(service, path, interfaceName, u"NotificationClosed"_s, this, SLOT(notificationClosed(uint, uint)));
  if (!invoked || !closed) {
    developerLog(kLocalNotificationPresenterLog, LogLevel::warning, u"could not initialise: "_s + bus_.lastError().name());
    co_return;
  }
  // A server that reads markup in the body would show a message's "<" and "&" as markup.
  QDBusMessage asking = QDBusMessage::createMethodCall(service, path, interfaceName, u"GetCapabilities"_s);
  const QDBusMessage capabilities = co_await call(bus_, asking);
  if (capabilities.type() == QDBusMessage::ReplyMessage && !capabilities.arguments().isEmpty()) {
    bodyMarkup_ = capabilities.arguments().first().toStringList().contains(u"body-markup"_s);
  }
  ready_ = true;
}

QCoro::Task<> LocalNotificationPresenter::showChat(ChatNotification notification) {
  if (!texts_ || !ready_) co_return;
  QStringList actions{u"default"_s, texts_->open};
  if (notification.previewShown) {
    actions << payloadFor(notification.chatId, NotificationAction::reply) << texts_->reply
            << payloadFor(notification.chatId, NotificationAction::markRead) << texts_->markRead;
  } else {
    actions << payloadFor(notification.chatId, NotificationAction::open) << texts_->open;
  }
  QVariantMap hints;
  hints.insert(u"category"_s, u"im.received"_s);
  // Normal urgency for mentions too: critical ones pass do-not-disturb and never expire.
  hints.insert(u"urgency"_s, QVariant::fromValue<uchar>(1));
  if (notification.sound) {
    hints.insert(u"sound-name"_s, u"message-new-instant"_s);
  } else {
    hints.insert(u"suppress-sound"_s, true);
  }
  QString body = notification.body;
  if (notification.summary) body += u'\n' + *notification.summary;
  if (bodyMarkup_) body = body.toHtmlEscaped();
  const quint32 replaces = shown_.idOf(notification.chatId).value_or(0);
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interfaceName, u"Notify"_s);
  message << u"Talvio"_s << replaces << QString() << notification.title << body << actions << hints << -1;
  const QDBusMessage reply = co_await call(bus_, message);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    developerLog(kLocalNotificationPresenterLog, LogLevel::warning, u"could not show: "_s + reply.errorName());
    co_return;
  }
  shown_.show(notification.chatId, reply.arguments().first().toUInt());
}

QCoro::Task<> LocalNotificationPresenter::close(quint32 id) {
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interfaceName, u"CloseNotification"_s);
  message << id;
  const QDBusMessage reply = co_await call(bus_, message);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    developerLog(kLocalNotificationPresenterLog, LogLevel::warning, u"could not remove a notification: "_s + reply.errorName());
  }
}

QCoro::Task<> LocalNotificationPresenter::clearChat(QString chatId) {
  if (!ready_) co_return;
  if (const auto id = shown_.removeChat(chatId)) co_await close(*id);
}

QCoro::Task<> LocalNotificationPresenter::clearAll() {
  if (!ready_) co_return;
  const QList<quint32> ids = shown_.clearAll();
  for (const quint32 id : ids) co_await close(id);
}

QCoro::Task<std::optional<NotificationResponse>> LocalNotificationPresenter::launchResponse() {
  // The desktop service never starts the program from a notification.
  launchAsked_ = true;
  co_return std::nullopt;
}

void LocalNotificationPresenter::activationToken(uint id, const QString& token) {
  if (shown_.chatOf(id)) activationTokens_.insert(id, token);
}

void LocalNotificationPresenter::actionInvoked(uint id, const QString& actionKey) {
  // Only notifications this run showed, and still shows, lead anywhere.
  const auto chatId = shown_.chatOf(id);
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
  if (!response || response->chatId != *chatId) return;
  responses_.add(*response);
}

void LocalNotificationPresenter::notificationClosed(uint id, uint) {
  shown_.forget(id);
  activationTokens_.remove(id);
}

}  // namespace talvio
