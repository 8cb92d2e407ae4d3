#pragma once

#ifndef Q_MOC_RUN
#include "core/di/async_value.h"
#endif
#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/chats/domain/chat.h"
#include "features/people/domain/people_repository.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvio {

// The profile of another user, as a screen body or in the details pane beside
// a chat: who they are, their presence or account state, details, and what
// can be done with them. Keys "person.screen.{id}" or "person.pane.{id}".
class PersonProfileView final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString userId;
    bool inPane = false;
    // The chat beside which the pane stands, or from which the screen was opened.
    std::optional<QString> chat{};
    // Pane only.
    std::function<void()> onClose{};
    // Pane only, when it shows a member of a group.
    std::function<void()> onBack{};
    // Screen only: back to where it came from; false when it cannot.
    std::function<bool()> onPop{};
    // Goes to a chat.
    std::function<void(const QString& chatId)> onOpenChat{};
  };

  PersonProfileView(ProviderContainer& container, Params params, QWidget* parent = nullptr);

  bool opening() const { return opening_; }
  // The loaded person, when there is one.
  const std::optional<Person>& person() const { return person_; }
  bool blocked() const { return blocked_; }
  bool blockingOffered() const { return blockingOffered_; }

  // Fired after every render (the screen follows it for its menu).
  Q_SIGNAL void changed();

 private:
  void render();
  QWidget* content(const Person& person);
  QWidget* statusLine(const Person& person, bool isMe);
  QWidget* actions(const Person& person, bool isMe);
  QWidget* details(const Person& person);
  QWidget* paneHeader();
  QCoro::Task<> message(Person person);
  QCoro::Task<> toggleMute(Person person, Chat chat);
  QCoro::Task<> blockFromPane(Person person);

  ProviderContainer& container_;
  Params params_;
  std::optional<AsyncValue<Result<Person>>> profile_;
  std::optional<Person> person_;
  std::optional<Chat> chat_;
  std::optional<Presence> presence_;
  bool presenceKnown_ = false;
  std::optional<QString> myId_;
  bool blocked_ = false;
  bool blockingOffered_ = false;
  bool opening_ = false;

  QVBoxLayout* column_ = nullptr;
  QPointer<QWidget> body_;
  Lifetime lifetime_;
};

}  // namespace talvio
