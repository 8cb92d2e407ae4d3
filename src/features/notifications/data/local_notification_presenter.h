#pragma once

#include "core/utils/reactive/stream_controller.h"
#include "features/notifications/domain/notification_services.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <memory>
#include <optional>

namespace talvio {

class SecureStore;

// The notifications this run has on screen, one per chat, by the id the
// notification service gave each.
class ShownNotifications {
 public:
  void show(const QString& chatId, quint32 id);
  std::optional<quint32> idOf(const QString& chatId) const;
  std::optional<QString> chatOf(quint32 id) const;
  // Forgets that chat's notification only; the others stay as they are.
  std::optional<quint32> removeChat(const QString& chatId);
  void forget(quint32 id);
  // Forgets all and gives their ids.
  QList<quint32> clearAll();
  int size() const { return byChat_.size(); }
  const QHash<QString, quint32>& byChat() const { return byChat_; }

 private:
  QHash<QString, quint32> byChat_;
  QHash<quint32, QString> byId_;
};

// Shows chat notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus): one notification per
// chat, replaced by the chat's next one, closed when the chat is read. A
// click comes back as a NotificationResponse, only for a notification of this
// run. The notifications on screen are kept in the secure store, so that a
// later run closes those of an earlier one when their chat is read (or
// replaces them with the chat's next one), as long as the same service runs
// (its ids mean nothing to another). UI thread only.
class LocalNotificationPresenter final : public QObject,
                                         public NotificationPresenter,
                                         public std::enable_shared_from_this<LocalNotificationPresenter> {
  Q_OBJECT

 public:
  static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
  static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

  // `store` keeps what is on screen across runs; none keeps nothing.
  explicit LocalNotificationPresenter(QDBusConnection bus = QDBusConnection::sessionBus(),
                                      std::shared_ptr<SecureStore> store = nullptr);
  ~LocalNotificationPresenter() override;

  QCoro::Task<> initialize(NotificationTexts texts) override;
  QCoro::Task<> showChat(ChatNotification notification) override;
  QCoro::Task<> clearChat(QString chatId) override;
  QCoro::Task<> clearAll() override;
  Stream<NotificationResponse> responses() const override { return responses_.stream(); }
  QCoro::Task<std::optional<NotificationResponse>> launchResponse() override;
  void dispose() override;

  const ShownNotifications& shown() const { return shown_; }
  // Notifications an earlier run left on screen, by chat id.
  const QHash<QString, quint32>& earlier() const { return earlier_; }

 private Q_SLOTS:
  void activationToken(uint id, const QString& token);
  void actionInvoked(uint id, const QString& actionKey);
  void notificationClosed(uint id, uint reason);

 private:
  QCoro::Task<> close(quint32 id);
  QCoro::Task<> start();
  // Waits for an initialisation under way; true when ready.
  QCoro::Task<bool> awaitReady();
  QCoro::Task<> loadEarlier();
  // Writes what is on screen; one write at a time, the last state wins.
  void save();
  QCoro::Task<> saveAll();

  QDBusConnection bus_;
  std::shared_ptr<SecureStore> store_;
  std::optional<NotificationTexts> texts_;
  bool ready_ = false;
  bool initializing_ = false;
  StreamController<bool> initialized_;
  // The service's unique bus name: the ids are its own.
  QString serviceOwner_;
  QHash<QString, quint32> earlier_;
  bool saving_ = false;
  bool saveAgain_ = false;
  bool bodyMarkup_ = false;
  QHash<quint32, QString> activationTokens_;
  bool launchAsked_ = false;
  ShownNotifications shown_;
  StreamController<NotificationResponse> responses_;
};

}  // namespace talvio
