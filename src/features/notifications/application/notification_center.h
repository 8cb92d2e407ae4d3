#pragma once

#include "core/router/app_gate.h"
#include "features/notifications/domain/notification_services.h"

#include <QHash>
#include <QSet>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class AppLocalizations;
class Clock;

// What the notifications host does, apart from the widget tree: decides each
// push, shows it, follows reads and sign-out, and passes taps on. Pushes of
// one chat are presented one after another, so a slow name look-up never lets
// an older message replace a newer one. UI thread only.
class NotificationCenter final : public std::enable_shared_from_this<NotificationCenter> {
 public:
  struct Inputs {
    std::shared_ptr<NotificationPresenter> presenter;
    const AppLocalizations* texts = nullptr;
    // The chat of the session's current chat list, if listed.
    std::function<std::optional<Chat>(const QString& chatId)> chatOf;
    // None while not loaded.
    std::function<std::optional<NotificationSettings>()> settings;
    // None while the policy is not known.
    std::function<std::optional<bool>()> policyHidesPreviews;
    std::function<AppGate()> gate;
    std::function<bool()> foreground;
    std::function<QString()> location;
    std::function<bool(const QDateTime&)> paused;
    // A person's name, none when it cannot be had.
    std::function<QCoro::Task<std::optional<QString>>(QString personId)> personName;
    // Carries out a tap: marks read, or raises the window and opens the chat.
    std::function<void(const NotificationResponse&)> handleTap;
    // Reads a notification out in the window, for a screen reader user who
    // is in the app (the desktop reads its own notifications otherwise).
    std::function<void(const ChatNotification&)> announce;
    Clock* clock = nullptr;
  };

  explicit NotificationCenter(Inputs inputs) : inputs_(std::move(inputs)) {}

  void onPush(const PushPayload& push);
  void onResponse(const NotificationResponse& response);
  void onChatList(const QList<Chat>& chats);
  void onGate(const std::optional<AppGate>& previous, const AppGate& next);

  const ChatNotificationStack& stack() const { return stack_; }
  // Settles once every queued presentation has been shown or skipped.
  bool idle() const { return busy_.isEmpty(); }

  static bool hasSession(const AppGate& gate);

 private:
  QCoro::Task<> drain(QString chatId);
  QCoro::Task<> present(PushNewMessage push);
  QCoro::Task<> presentReaction(PushReaction push);
  QCoro::Task<> showInSession(ChatNotification notification, int session);
  PushMoment momentFor(const QString& chatId, const std::optional<Chat>& chat, bool pushMuted) const;
  NotificationSettings currentSettings() const;
  void clearChat(const QString& chatId);

  Inputs inputs_;
  ChatNotificationStack stack_;
  QHash<QString, std::deque<PushPayload>> queues_;
  QSet<QString> busy_;
  std::optional<QHash<QString, qint64>> counts_;
  // Moves on when the session ends: presentations under way then are dropped.
  int session_ = 0;
};

}  // namespace talvio
