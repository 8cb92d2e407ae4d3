#pragma once

#include "core/utils/lifetime.h"
#include "features/chats/domain/chat.h"
#include "features/messages/domain/pinned_message.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvio {

class AppLocalizations;
class ProviderContainer;
class TlVirtualList;

// The title for a pin count that may not be known yet.
QString pinnedListTitle(const std::optional<QList<PinnedMessage>>& pins, const AppLocalizations& texts);

// Asks, then unpins every pin of the chat; true when they were unpinned.
QCoro::Task<bool> unpinAllPins(QWidget* opener, ProviderContainer& container, QString chatId);

// The chat's pinned messages, following the store: a loading pill, "No pinned
// messages." or a list with one item per pin (a chat holds up to 50). People
// who may pin can unpin from here.
class PinnedList final : public QWidget {
  Q_OBJECT

 public:
  PinnedList(ProviderContainer& container, QString chatId, std::function<void(const PinnedMessage&)> onOpen,
             QWidget* parent = nullptr);
  ~PinnedList() override;

  const std::optional<QList<PinnedMessage>>& pins() const { return pins_; }
  const std::optional<Chat>& chat() const { return chat_; }
  // Called after every change of the pins or the chat.
  void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }
  void setOnOpen(std::function<void(const PinnedMessage&)> onOpen) { onOpen_ = std::move(onOpen); }
  void unpin(const PinnedMessage& pin);

 private:
  static QString keyOf(const PinnedMessage& pin);
  void followSender(const QString& senderId);
  QWidget* buildItem(const QString& key);
  void render();

  ProviderContainer& container_;
  QString chatId_;
  std::function<void(const PinnedMessage&)> onOpen_;
  std::function<void()> onChanged_;
  std::optional<QList<PinnedMessage>> pins_;
  std::optional<Chat> chat_;
  std::optional<QString> me_;
  QHash<QString, QString> names_;
  QVBoxLayout* column_ = nullptr;
  TlVirtualList* list_ = nullptr;
  QWidget* state_ = nullptr;
  Lifetime namesLifetime_;
  Lifetime lifetime_;
};

}  // namespace talvio
