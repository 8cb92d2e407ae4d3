#pragma once

#include <QDBusConnection>
#include <QList>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace talvio {

// A stand-in for the desktop's notification service on the private test
// session bus: it owns org.freedesktop.Notifications on a connection of its
// own, records what it is sent, and can act as the user (a click, a dismissal).
class NotificationServerRecorder final : public QDBusVirtualObject {
 public:
  struct Shown {
    quint32 id = 0;
    quint32 replaces = 0;
    QString appName;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
  };

  NotificationServerRecorder();
  ~NotificationServerRecorder() override;

  // False outside the private test session, or when the name is taken.
  bool registered() const { return registered_; }

  // Every Notify call in order, and the notifications still open by id.
  const QList<Shown>& calls() const { return calls_; }
  QList<Shown> open() const;
  std::optional<Shown> openFor(const QString& summary) const;
  const QList<quint32>& closedByClient() const { return closedByClient_; }

  // What GetCapabilities answers.
  void setCapabilities(QStringList capabilities) { capabilities_ = std::move(capabilities); }

  // The user clicks a notification (the "default" action) or one of its buttons;
  // with a token, the server first sends it as a newer server does.
  void invoke(quint32 id, const QString& actionKey, const QString& activationToken = QString());
  // The user dismisses it.
  void dismiss(quint32 id);

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  uint notify(const QString& appName, uint replacesId, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap& hints);
  void closeNotification(uint id);
  void emitClosed(quint32 id, quint32 reason);

  QDBusConnection bus_;
  bool registered_ = false;
  quint32 nextId_ = 1;
  QList<Shown> calls_;
  QList<Shown> open_;
  QList<quint32> closedByClient_;
  QStringList capabilities_{QStringLiteral("actions"), QStringLiteral("body")};
};

}  // namespace talvio
