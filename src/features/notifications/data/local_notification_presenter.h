#pragma once

#include "core/utils/reactive/stream_controller.h"
#include "features/notifications/domain/notification_services.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <memory>
#include <optional>

namespace talvio {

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

 private:
  QHash<QString, quint32> byChat_;
  QHash<quint32, QString> byId_;
};

// Shows chat notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus): one notification per
// chat, replaced by the chat's next one, closed when the chat is read. A
// click comes back as a NotificationResponse, only for a notification of this
// run. UI thread only.
class LocalNotificationPresenter final : public QObject, public NotificationPresenter {
  Q_OBJECT

 public:
  static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
  static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

  explicit LocalNotificationPresenter(QDBusConnection bus = QDBusConnection::sessionBus());
  ~LocalNotificationPresenter() override;

  QCoro::Task<> initialize(NotificationTexts texts) override;
  QCoro::Task<> showChat(ChatNotification notification) override;
  QCoro::Task<> clearChat(QString chatId) override;
  QCoro::Task<> clearAll() override;
  Stream<NotificationResponse> responses() const override { return responses_.stream(); }
  QCoro::Task<std::optional<NotificationResponse>> launchResponse() override;
  void dispose() override;

  const ShownNotifications& shown() const { return shown_; }

 private Q_SLOTS:
  void activationToken(uint id, const QString& token);
  void actionInvoked(uint id, const QString& actionKey);
  void notificationClosed(uint id, uint reason);

 private:
  QCoro::Task<> close(quint32 id);

  QDBusConnection bus_;
  std::optional<NotificationTexts> texts_;
  bool ready_ = false;
  bool bodyMarkup_ = false;
  QHash<quint32, QString> activationTokens_;
  bool launchAsked_ = false;
  ShownNotifications shown_;
  StreamController<NotificationResponse> responses_;
};

}  // namespace talvio
