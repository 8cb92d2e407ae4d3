#pragma once

#include "core/utils/lifetime.h"
#include "core/widgets/tl_modal_route.h"
#include "features/chats/domain/chat.h"
#include "features/messages/domain/message.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

class QVBoxLayout;

namespace talvio {

class ProviderContainer;
class TlButton;
class TlText;
class TlTextField;
class TlVirtualList;

// Chooses the chats a message is forwarded to: the preview, a search over
// the targets, the rows with their ticks and "Forward". Only chooses; the
// caller forwards. A dialog in two-pane windows ("forward.dialog"), else a
// full-window page ("forward.screen").
class ForwardPicker final : public TlRouteContent {
  Q_OBJECT

 public:
  ForwardPicker(ProviderContainer& container, QString sourceName, Message message, bool asDialog,
                QWidget* parent = nullptr);
  ~ForwardPicker() override;

  const QStringList& selected() const { return selected_; }
  QStringList shownChatIds() const;
  void setQuery(const QString& query);
  void toggle(const QString& chatId);
  TlButton* forwardButton() const { return send_; }

  QRect placeIn(const QSize& window) const override;
  double cardRadius() const override { return asDialog_ ? 16 : 0; }
  QSize sizeHint() const override { return {420, 640}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void renderList();
  void showCount();
  QWidget* buildRow(const QString& chatId);
  void finish(std::optional<QStringList> chosen);

  ProviderContainer& container_;
  Message message_;
  bool asDialog_ = false;
  std::optional<QList<Chat>> targets_;
  QStringList selected_;
  QString query_;
  QHash<QString, QString> jobTitles_;
  TlVirtualList* list_ = nullptr;
  QWidget* spinner_ = nullptr;
  TlText* count_ = nullptr;
  TlButton* send_ = nullptr;
  Lifetime peopleLifetime_;
  Lifetime lifetime_;
};

// The chosen chat ids in the order they were ticked; none when cancelled.
QCoro::Task<std::optional<QStringList>> showForwardPicker(QWidget* opener, ProviderContainer& container,
                                                          QString sourceName, Message message);

}  // namespace talvio
