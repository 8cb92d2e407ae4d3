#pragma once

#include "core/utils/lifetime.h"
#include "features/chats/domain/chat.h"
#include "features/messages/application/message_actions.h"
#include "features/messages/domain/message.h"
#include "features/people/presentation/conversation_call_hooks.h"
#include "features/conversation/presentation/direct_chat_peer.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QHBoxLayout;
class QVBoxLayout;

namespace talvio {

class AppRouter;
class ChatComposerView;
class ChatHeader;
class MessageThreadView;
class PinnedBar;
class ProviderContainer;
struct LinkTarget;


// The details pane fits beside the chat: two-pane layout, window at least 1120 wide.
bool detailsPaneFits(const QWidget& view);

// The screen of one conversation ("/chats/:chatId"): header, thread and
// composer (or the note that replaces it), the side details pane on wide
// windows, marking the chat read, and the full-screen states of a chat that
// is gone or did not load. Key "chat.screen.<chatId>".
class ChatScreen final : public QWidget {
  Q_OBJECT

 public:
  ChatScreen(ProviderContainer& container, AppRouter* router, QString chatId, QWidget* parent = nullptr);
  ~ChatScreen() override;

  const QString& chatId() const { return chatId_; }
  ChatComposerView* composer() const;
  MessageThreadView* thread() const;
  // Test seam: how many mark-read requests went out.
  int markReadRequests() const { return markReadRequests_; }

  void openDetails();
  void openPerson(const QString& userId);
  void reply(const Message& message);
  void edit(const Message& message);
  // Carries out a choice of the message menu.
  void onAction(const Message& message, MessageAction action);
  // The actions the menu offers for the message now.
  QList<MessageAction> actionsFor(const Message& message) const;
  // The menu at the pointer, or (no position) the full menu above the composer.
  void openMenu(const Message& message, std::optional<QPoint> at);
  void react(const Message& message, const QString& emoji);
  void openSearch();
  // The message box, else the thread: where the keyboard goes back to.
  void focusConversation();
  bool searchOpen() const { return searchOpen_; }
  PinnedBar* pinnedBar() const;
  QWidget* top() const { return header_; }
  QWidget* bottom() const { return bottom_; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Shown { none, conversation, removed, notFound, failed };

  void render();
  void followPanes();
  void buildConversation();
  void rebuildTop();
  void rebuildBottom();
  void rebuildPane();
  QWidget* fullScreen(Shown shown);
  void scheduleMarkRead(bool retry);
  void markReadIfNeeded();
  void copy(const Message& message);
  void forward(const Message& message);
  void setPinned(const Message& message, bool pinned);
  void deleteMessage(const Message& message);
  void report(const Message& message);
  bool readOnly() const;
  void openLink(const LinkTarget& link);
  void note(const QString& text);
  bool twoPane() const;

  ProviderContainer& container_;
  AppRouter* router_;
  QString chatId_;
  QVBoxLayout* root_ = nullptr;
  QPointer<QWidget> body_;
  QHBoxLayout* columns_ = nullptr;
  QVBoxLayout* main_ = nullptr;
  // The header, or the search bar while searching.
  QPointer<QWidget> header_;
  QPointer<PinnedBar> pinnedBar_;
  bool searchOpen_ = false;
  QSet<QString> pinnedIds_;
  QPointer<MessageThreadView> thread_;
  // The new-device banner host around the thread in the two-pane layout.
  QPointer<QWidget> threadHost_;
  // The layout the conversation was built for.
  bool builtTwoPane_ = false;
  QPointer<QWidget> bottom_;
  QPointer<ChatComposerView> composer_;
  QPointer<QWidget> pane_;
  Shown shown_ = Shown::none;
  bool loadedOnce_ = false;
  // The chat's name was read out once it was known.
  bool announcedOpen_ = false;
  bool chatKnown_ = false;
  bool loadFailed_ = false;
  std::optional<Chat> chat_;
  std::optional<QString> lastGroupTitle_;
  bool readOnlyBuilt_ = false;
  int bottomKind_ = -1;
  bool markReadInFlight_ = false;
  bool markReadQueued_ = false;
  std::optional<std::pair<qint64, QDateTime>> lastFailedMarkRead_;
  int markReadRequests_ = 0;
  DirectChatPeer peer_;
  Lifetime lifetime_;
};

}  // namespace talvio
