#pragma once

#include "core/utils/lifetime.h"
#include "features/chats/domain/chat.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/message_actions.h"
#include "features/messages/application/thread_highlights.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedLayout;
class QVariantAnimation;

namespace talvio {

class ProviderContainer;
class TlVirtualList;
struct LinkTarget;

// The scrolling list of one chat's messages, newest at the bottom: day
// pills, sender groups, the unread divider, paging older pages as the top
// comes near, and jumps to a requested message with a short highlight.
class MessageThreadView final : public QWidget {
  Q_OBJECT

 public:
  struct Callbacks {
    std::function<void(const Message&, const QPoint& globalPosition)> onMenu;
    std::function<void(const QString& userId)> onMention;
    std::function<void(const LinkTarget&)> onLink;
    std::function<void()> onRefusedLink;
    std::function<void(const QString& peerId, bool video)> onCallBack;
    // A long press or the menu key on a row: the full menu for the message.
    std::function<void(const Message&)> onMenuAnchored;
    std::function<void(const Message&, MessageAction)> onAction;
    // The actions a row offers now.
    std::function<QList<MessageAction>(const Message&)> actionsFor;
    std::function<void(const Message&, const QString& emoji)> onReact;
    std::function<void(const Message&)> onReactors;
  };

  static constexpr int loadEarlierDistance = 600;
  static constexpr int highlightMs = 1600;

  MessageThreadView(ProviderContainer& container, QString chatId, Callbacks callbacks, QWidget* parent = nullptr);
  ~MessageThreadView() override;

  TlVirtualList* list() const { return list_; }
  std::optional<QString> highlighted() const { return highlighted_; }
  // How strongly the highlighted row is tinted now (0 to 1).
  double highlightLevel() const { return tint_->level; }
  const std::optional<ThreadHighlight>& searchHighlight() const { return searchHighlight_; }
  // Builds again the rows whose offered actions changed (pins, read-only).
  void refreshActions() { refreshAll(); }
  // Row key of a message: "item.<clientId>".
  static QString keyOf(const Message& message);

 private:
  void announceArrivals(const QList<Message>& messages);
  std::optional<QString> spokenSenderOf(const Message& message) const;
  void render(const ChatThreadState& state);
  void showState(QWidget* widget);
  QWidget* buildRow(const QString& key);
  void maybeLoadEarlier();
  void requestNames(const QList<Message>& messages);
  void refreshAll();
  // What every row is drawn from: the user, the chat's kind, the layout.
  std::size_t sharedSignature() const;
  // What row i is drawn from: `shared`, its message, the older one, names, marks.
  std::size_t signatureOf(int i, std::size_t shared);
  std::size_t messageHash(int i);
  void placeUnreadDivider();
  void jump(JumpRequest request);
  QCoro::Task<> runJump(JumpRequest request);
  void note(const QString& text);
  bool twoPane() const;
  // Fades the highlighted row's tint in (1) or out (0) over 250 ms.
  void fadeHighlight(double to);

  ProviderContainer& container_;
  QString chatId_;
  Callbacks callbacks_;
  QStackedLayout* stack_ = nullptr;
  TlVirtualList* list_ = nullptr;
  QPointer<QWidget> placeholder_;
  ChatThreadState state_;
  QHash<QString, int> indexOf_;
  // What each row built so far was drawn from; a change builds it again (and
  // measures it again if it left the viewport). Rows never built need none:
  // they are built from the state when they come near.
  QHash<QString, std::size_t> signatures_;
  // Message hashes of the list in state_, by index: a hash serialises the message.
  std::shared_ptr<const QList<Message>> hashedList_;
  std::vector<std::optional<std::size_t>> hashes_;
  std::optional<QString> me_;
  // The newest message when the thread last drew: a newer one from someone
  // else is read out.
  std::optional<QString> newestSeen_;
  std::optional<Chat> chat_;
  QHash<QString, QString> names_;
  QSet<QString> askedNames_;
  // The oldest unread message when the chat opened; the divider stays above it.
  std::optional<QString> unreadAnchor_;
  bool unreadPlaced_ = false;
  std::optional<qint64> openedUnread_;
  std::optional<QString> highlighted_;
  // What the rows read when they paint: the tinted row and how strongly.
  struct Tint {
    std::optional<QString> clientId;
    double level = 0;
  };
  std::shared_ptr<Tint> tint_ = std::make_shared<Tint>();
  QVariantAnimation* tintFade_ = nullptr;
  std::optional<ThreadHighlight> searchHighlight_;
  bool jumping_ = false;
  std::optional<JumpRequest> pendingJump_;
  Lifetime lifetime_;
};

}  // namespace talvio
