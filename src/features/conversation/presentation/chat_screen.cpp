/*
 * Runs one open conversation: it turns the chat's state into either a conversation or a
 * full-screen message, and carries out what the user does with a message. Listeners store what
 * they receive and call render(), which decides what to show; inside a conversation rebuildTop(),
 * rebuildBottom() and rebuildPane() each replace their own part while the thread stays. Work that
 * needs the screen when it finishes runs through lifetime_; work whose outcome is told even after
 * the screen is gone is spawned with copies of what it needs. Marking as read is a queued check,
 * with one request at a time.
 */
#include "features/conversation/presentation/chat_screen.h"

#include "core/theme/talvio_icons.h"
#include "features/media/presentation/chat_drop_target.h"

#include "core/di/api_providers.h"
#include "core/di/di.h"
#include "core/domain/width_class.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/connection_monitor.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/route_state.h"
#include "core/router/screen_registry.h"
#include "core/sync/load_failure.h"
#include "core/utils/lifecycle/lifecycle_signals.h"
#include "core/widgets/layout_clearing.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_context_menu.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_menu_card.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_virtual_list.h"
#include "core/widgets/tl_top_bar.h"
#include "core/theme/talvio_typography.h"
#include "features/blocking/presentation/blocked_users_screen.h"
#include "features/chats/application/chat_list_entry.h"
#include "features/chats/application/chat_providers.h"
#include "features/chats/application/forward_targets.h"
#include "features/chats/domain/chat_message_rights.h"
#include "features/devices/presentation/widgets/new_device_banner.h"
#include "features/groups/presentation/info/group_info_screen.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/link_target.h"
#include "features/conversation/presentation/chat_composer_view.h"
#include "features/conversation/presentation/chat_header.h"
#include "features/conversation/presentation/message_row.h"
#include "features/conversation/presentation/message_thread_view.h"
#include "core/network/backend_capabilities.h"
#include "features/messages/application/chat_search.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/application/pinned_message_providers.h"
#include "features/messages/domain/message_repository.h"
#include "features/chats/presentation/forward/forward_picker.h"
#include "features/messages/presentation/menu/message_menu.h"
#include "features/messages/presentation/message_notes.h"
#include "features/messages/presentation/report_message_flow.h"
#include "features/messages/presentation/pinned/pinned_bar.h"
#include "features/conversation/presentation/pinned/pinned_messages_screen.h"
#include "features/voice/application/voice_playback.h"
#include "features/messages/presentation/reactions/who_reacted_view.h"
#include "features/messages/presentation/search/chat_search_bar.h"
#include "features/messages/presentation/search/chat_search_matches.h"
#include "l10n/message_action_texts.h"
#include "features/people/application/current_user_provider.h"
#include "features/profile/presentation/person_profile/person_profile_view.h"
#include "l10n/app_localizations.h"
#include "l10n/conversation_texts.h"
#include "shared/l10n/message_labels.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHash>
#include <QHBoxLayout>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace talvio {

namespace {

// The pane needs a window at least this wide. At exactly 1120 the pane takes 360 and leaves 760
// for everything beside it.
constexpr int kPaneWindowWidth = 1120;
constexpr int kPaneWidth = 360;

// A static object, so the screen is registered under "chat" before main() runs. The parameter name
// has to match the one in the route's path.
const ScreenRegistration chatScreenRegistration{
    "chat", [](const ScreenRequest& request) -> QWidget* {
      return new ChatScreen(request.container, &request.router, request.state.pathParameter(QStringLiteral("chatId")));
    }};

// Stored in bottomKind_ as an int, where -1 stands for nothing built yet, so the kinds must stay
// at zero or above.
enum BottomKind { kComposer, kDeleted, kBlocked, kEmpty, kSearchMatches };

}  // namespace

// Measures the window and not the view: the pane narrows the conversation when it opens, and a
// test on the view's own width could then change its answer. A window of 1119 does not fit, one of
// 1120 does if it is two-pane.
bool detailsPaneFits(const QWidget& view) {
  const QWidget* window = view.window();
  return WidthClassContext::isTwoPane(view) && window && window->width() >= kPaneWindowWidth;
}

ChatScreen::ChatScreen(ProviderContainer& container, AppRouter* router, QString chatId, QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(router),
      chatId_(std::move(chatId)),
      peer_(container, DirectChatPeer::FollowPresence::no, [this] {
        // Both calls return at once unless a conversation is on screen, so a peer change during a
        // full-screen state does nothing here.
        rebuildBottom();
        rebuildTop();
      }) {
  setObjectName(QStringLiteral("chat.screen.") + chatId_);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);

  lifetime_ += container_.listen(
      openChatProvider(chatId_),
      [this](const AsyncValue<std::optional<Chat>>& value) {
        // Taken from each update, while chat_ changes only when there is a value. A reload that
        // fails after a good load therefore leaves the conversation up.
        loadFailed_ = LoadFailure::showsLoadFailure(value);
        if (const auto* chat = value.valueOrNull()) {
          // Tells "loaded, and there is no such chat" apart from "not loaded yet"; render() needs
          // the difference.
          loadedOnce_ = true;
          chat_ = *chat;
          chatKnown_ = chat->has_value();
          if (chat_) {
            // Kept after the chat is gone. render() takes a remembered title as the sign that the
            // user was in this group, and the full-screen text names it.
            if (const auto* group = chat_->kind.as<GroupChatKind>()) lastGroupTitle_ = group->title;
            // Says which chat opened, once.
            if (!std::exchange(announcedOpen_, true)) {
              const auto* direct = chat_->kind.as<DirectChatKind>();
              announce(this, direct ? displayPersonName(direct->peerName, AppLocalizations::ofOrEnglish(this))
                                    : *lastGroupTitle_);
            }
          }
        }
        // Goes before render(), because the top and bottom choose their widgets by whether the
        // peer is deleted or blocked.
        peer_.follow(chat_);
        render();
        // Passes false because a plain chat update is no reason to repeat a request that failed.
        // The connection, foreground and window triggers pass true.
        scheduleMarkRead(false);
      },
      true);
  lifetime_ += container_.listen(connectionStatusProvider,
                                 [this](const AsyncValue<ConnectionStatus>&) { scheduleMarkRead(true); });
  lifetime_ += container_.listen(appForegroundProvider, [this](bool) { scheduleMarkRead(true); });
  lifetime_ += container_.listen(detailsPaneProvider, [this](const DetailsPaneState&) {
    rebuildPane();
    rebuildTop();
  });
  lifetime_ += container_.listen(
      composerFocusRequestProvider,
      [this](const std::optional<QString>& request) {
        // An empty request never equals the id, so this also skips a request that was withdrawn.
        if (request != chatId_) return;
        QTimer::singleShot(0, this, [this] {
          // take() is the left operand, so it is called even when there is no composer to focus.
          if (container_.read(composerFocusRequestProvider.notifier())->take(chatId_) && composer_) {
            composer_->focusField();
          }
        });
      },
      true);

  lifetime_ += container_.listen(
      chatSearchProvider(chatId_),
      [this](const ChatSearchState& state) {
        // Other changes of the search state arrive here too. Only opening and closing may swap the
        // bars.
        if (state.isOpen == searchOpen_) return;
        const bool closed = searchOpen_;
        searchOpen_ = state.isOpen;
        rebuildTop();
        rebuildBottom();
        // The search bar took the focus with it: the keyboard goes back to the conversation.
        if (closed) QTimer::singleShot(0, this, [this] { focusConversation(); });
      },
      true);
  lifetime_ += container_.listen(
      pinnedMessagesProvider(chatId_),
      [this](const AsyncValue<QList<PinnedMessage>>& value) {
        const auto* pins = value.valueOrNull();
        if (!pins) return;
        QSet<QString> ids;
        for (const PinnedMessage& pin : *pins) {
          if (pin.message.id) ids.insert(*pin.message.id);
        }
        // Compares which messages are pinned, not their order or content, so the thread refreshes
        // its actions only when a message enters or leaves the set.
        if (ids == pinnedIds_) return;
        pinnedIds_ = ids;
        if (thread_) thread_->refreshActions();
      },
      true);

  // Escape closes the search, else ends a reply or an edit; it never leaves the chat.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Works while the focus is inside this screen, so Escape in the chat list beside it is left to
  // that list.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, [this] {
    // One step for each press: with the search open over a reply, the first press closes the
    // search and the second drops the reply.
    if (searchOpen_) {
      container_.read(chatSearchProvider(chatId_).notifier())->close();
      return;
    }
    container_.read(composerModeOfProvider(chatId_).notifier())->clear();
  });
  // Files dragged from the desktop: only where the chat can be written to, in two-pane windows.
  new ChatDropTarget(this, container_, chatId_, [this] { return twoPane() && !readOnly() && chatKnown_; });
  // Find works wherever the focus is in the window (the chat list beside the
  // chat, nothing focused); a dialog over the chat is a window of its own.
  auto* find = new QShortcut(this);
  // On macOS Qt maps CTRL to the Command key and META to the Control key, so the pair covers both
  // there.
  find->setKeys({QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::META | Qt::Key_F)});
  find->setContext(Qt::WindowShortcut);
  connect(find, &QShortcut::activated, this, [this] {
    if (isVisible()) openSearch();
  });
  // A window that changes between one and two panes lays the conversation
  // out for its new width: the back arrow, the search bar, the banner host.
  connect(new WidthClassWatcher(this), &WidthClassWatcher::changed, this, [this] { followPanes(); });
  // Alt+M goes to the message box from anywhere in the window.
  auto* toMessageBox = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_M), this);
  toMessageBox->setContext(Qt::WindowShortcut);
  connect(toMessageBox, &QShortcut::activated, this, [this] {
    if (isVisible()) focusConversation();
  });
}

// Search, a deleted peer and a blocked peer leave no composer. The message list takes the focus
// then, so the keyboard still has a place in the conversation.
void ChatScreen::focusConversation() {
  if (!isVisible()) return;
  if (composer_) {
    composer_->focusField();
  } else if (auto* list = findChild<TlVirtualList*>()) {
    list->setFocus(Qt::TabFocusReason);
  }
}

ChatComposerView* ChatScreen::composer() const { return composer_; }

MessageThreadView* ChatScreen::thread() const { return thread_; }

ChatScreen::~ChatScreen() {
  // Callbacks end before anything is torn down. Closing the search further down would otherwise
  // reach the search listener, which rebuilds the bars of a screen that is being destroyed.
  lifetime_.end();
  peer_.end();
  // The conversation goes first: the thread would otherwise answer the search
  // closing below by building rows, into a window that may be going too.
  delete body_;
  // Leaving the chat ends its search and its marks, and stops its voice message.
  try {
    // A destructor does not let exceptions out by default: one that left it would end the program,
    // hence the catch around both calls.
    container_.read(voicePlaybackProvider.notifier())->stopIn(chatId_);
    container_.read(chatSearchProvider(chatId_).notifier())->close();
  } catch (...) {
    // A container already taken apart has no search left to close.
  }
}

bool ChatScreen::twoPane() const { return WidthClassContext::isTwoPane(*this); }

bool ChatScreen::event(QEvent* event) {
  // Reading happens only while the window is active.
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) scheduleMarkRead(true);
  // The check above is only queued. When it runs, the base class has handled this event, and
  // visibility and activation are up to date.
  return QWidget::event(event);
}

void ChatScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A window narrowed below the pane's width closes the pane; widening does not reopen it.
  if (pane_ && !detailsPaneFits(*this)) {
    // Deferred because closing the pane runs rebuildPane(), which changes the very layout that is
    // being resized at this moment.
    QTimer::singleShot(0, this, [this] { container_.read(detailsPaneProvider.notifier())->close(); });
  }
}

void ChatScreen::followPanes() {
  // builtTwoPane_ holds the layout that was last built, so a signal that does not change the
  // number of panes costs nothing.
  if (twoPane() == builtTwoPane_) return;
  if (shown_ != Shown::conversation) {
    // A full-screen state is built again: its top bar and banner host follow the layout.
    shown_ = Shown::none;
    render();
    return;
  }
  builtTwoPane_ = twoPane();
  // The thread keeps its rows and its place; the host around it changes.
  if (builtTwoPane_ && !threadHost_) {
    // The thread is moved, not built again, and goes back to the same index, between the pinned
    // bar and the bottom.
    const int at = main_->indexOf(thread_);
    main_->removeWidget(thread_);
    threadHost_ = new WithNewDeviceBanner(container_, thread_);
    main_->insertWidget(at, threadHost_, 1);
  } else if (!builtTwoPane_ && threadHost_) {
    QWidget* host = threadHost_;
    const int at = main_->indexOf(host);
    main_->removeWidget(host);
    // Has to come before the host is deleted: inserting the thread gives it a new parent, and a
    // thread still inside the host would be deleted with it.
    main_->insertWidget(at, thread_, 1);
    threadHost_ = nullptr;
    delete host;
  }
  if (header_) {
    // Deleted outright because rebuildTop() keeps a search bar that is already there, and that bar
    // was built for the old number of panes. With header_ gone it builds a new one at index 0.
    main_->removeWidget(header_);
    delete header_;
  }
  rebuildTop();
  rebuildPane();
}

// Picks what to show. A chat that loaded as absent is "removed" if a group title was seen before,
// else "not found"; a failure counts only while no chat is known. Everything else is the
// conversation, even while the chat is still loading, so the thread can show early. A group that
// loads and later comes back empty gives "removed"; an empty first answer gives "not found".
void ChatScreen::render() {
  Shown next = Shown::conversation;
  if (loadedOnce_ && !chatKnown_) {
    next = lastGroupTitle_ ? Shown::removed : Shown::notFound;
  } else if (!chatKnown_ && loadFailed_) {
    next = Shown::failed;
  }
  // The same state again only refreshes the bars. The thread is left alone and keeps its rows and
  // its scroll place, and a full-screen state is not touched.
  if (next == shown_) {
    if (next == Shown::conversation) {
      rebuildTop();
      rebuildBottom();
    }
    return;
  }
  // Set before building, since the three rebuild methods that buildConversation() calls return
  // unless shown_ already says conversation.
  shown_ = next;
  builtTwoPane_ = twoPane();
  if (body_) body_->deleteLater();
  // These widgets go with the old body, which lives on until the event loop deletes it. Clearing
  // the pointers keeps later calls away from them, and -1 makes rebuildBottom() build. main_ and
  // columns_ are not cleared: outside a conversation, the test of shown_ in the rebuild methods is
  // what keeps them unused.
  header_ = nullptr;
  pinnedBar_ = nullptr;
  thread_ = nullptr;
  threadHost_ = nullptr;
  bottom_ = nullptr;
  composer_ = nullptr;
  pane_ = nullptr;
  bottomKind_ = -1;
  if (next == Shown::conversation) {
    buildConversation();
  } else {
    body_ = fullScreen(next);
    root_->addWidget(body_);
  }
}

QWidget* ChatScreen::fullScreen(Shown shown) {
  const ConversationTexts& words = AppLocalizations::ofOrEnglish(this).conversation();
  TlFullScreenStateParams params;
  QString key;
  switch (shown) {
    case Shown::removed:
      params.icon = tlIcon("users");
      params.title = words.removedTitle();
      params.body = words.removedBody(lastGroupTitle_.value_or(QString()));
      params.tone = TlStateTone::brand;
      params.actions.push_back(TlStateAction{words.backToChats(),
                                             [this] {
                                               if (router_) router_->go(AppRoutes::chats);
                                             },
                                             TlButtonVariant::primary, QStringLiteral("chat.removed.back")});
      key = QStringLiteral("chat.removed.");
      break;
    case Shown::notFound:
      // This state has no button of its own; in one pane the way out is the back arrow added
      // below.
      params.icon = tlIcon("message-circle");
      params.title = words.notFoundTitle();
      params.body = words.notFoundBody();
      params.tone = TlStateTone::brand;
      key = QStringLiteral("chat.notFound.");
      break;
    // A conversation is never a full screen; nothing shown yet reads as failed.
    case Shown::failed:
    case Shown::none:
    case Shown::conversation:
      params.icon = tlIcon("alert-triangle");
      params.title = words.openErrorTitle();
      params.body = words.openErrorBody();
      params.actions.push_back(TlStateAction{words.tryAgain(),
                                             [this] { container_.invalidate(openChatProvider(chatId_)); },
                                             TlButtonVariant::primary, QStringLiteral("chat.openRetry")});
      key = QStringLiteral("chat.failed.");
      break;
  }
  auto* page = new QWidget;
  page->setObjectName(key + chatId_);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // In one pane nothing else leads back to the chat list. In two panes the page carries the
  // new-device banner instead.
  if (!twoPane()) {
    auto* bar = new TlTopBar(TlTopBar::Params{QString(), true, false, false, false});
    bar->setOnBack([this] {
      if (router_) router_->go(AppRoutes::chats);
    });
    column->addWidget(bar);
  }
  auto* state = new TlFullScreenState(params);
  column->addWidget(twoPane() ? static_cast<QWidget*>(new WithNewDeviceBanner(container_, state)) : state, 1);
  return page;
}

// The thread goes into main_ first, and the parts arrange themselves around it: rebuildTop()
// inserts the header at 0 and the pinned bar at 1, and rebuildBottom() appends. The order from top
// to bottom is header, pins, thread, bottom.
void ChatScreen::buildConversation() {
  auto* body = new QWidget;
  columns_ = new QHBoxLayout(body);
  columns_->setContentsMargins(0, 0, 0, 0);
  columns_->setSpacing(0);
  auto* mainWidget = new QWidget;
  main_ = new QVBoxLayout(mainWidget);
  main_->setContentsMargins(0, 0, 0, 0);
  main_->setSpacing(0);
  columns_->addWidget(mainWidget, 1);
  MessageThreadView::Callbacks callbacks;
  callbacks.onMenu = [this](const Message& message, const QPoint& at) { openMenu(message, at); };
  callbacks.onMenuAnchored = [this](const Message& message) { openMenu(message, std::nullopt); };
  callbacks.onAction = [this](const Message& message, MessageAction action) { onAction(message, action); };
  callbacks.actionsFor = [this](const Message& message) { return actionsFor(message); };
  callbacks.onReact = [this](const Message& message, const QString& emoji) { react(message, emoji); };
  callbacks.onReactors = [this](const Message& message) {
    spawn(showReactionsSheet(this, container_, chatId_, message.clientId));
  };
  callbacks.onMention = [this](const QString& userId) { openPerson(userId); };
  callbacks.onLink = [this](const LinkTarget& link) { openLink(link); };
  callbacks.onRefusedLink = [this] { note(AppLocalizations::ofOrEnglish(this).conversation().linkRefused()); };
  // Without a hook the callback stays unset. With one, it is tested again at the moment of use,
  // since it is looked up anew each time and not stored.
  if (conversationCallHook()) {
    callbacks.onCallBack = [this](const QString& peerId, bool video) {
      if (conversationCallHook()) conversationCallHook()(container_, peerId, chatId_, video);
    };
  }
  thread_ = new MessageThreadView(container_, chatId_, std::move(callbacks));
  // Beside the chat list, a new device's request shows above the thread.
  threadHost_ = twoPane() ? new WithNewDeviceBanner(container_, thread_) : nullptr;
  main_->addWidget(threadHost_ ? static_cast<QWidget*>(threadHost_) : thread_, 1);
  body_ = body;
  root_->addWidget(body);
  rebuildTop();
  rebuildBottom();
  rebuildPane();
}

void ChatScreen::rebuildTop() {
  if (!main_ || shown_ != Shown::conversation) return;
  if (searchOpen_) {
    // The pinned bar belongs to the ordinary header only. It is made again below once the search
    // has closed.
    if (pinnedBar_) {
      main_->removeWidget(pinnedBar_);
      pinnedBar_->deleteLater();
      pinnedBar_ = nullptr;
    }
    // A search bar already in place is kept, so a chat update that arrives during a search does
    // not wipe what the user has typed.
    if (qobject_cast<ChatSearchBar*>(header_.data())) return;
    auto* bar = new ChatSearchBar(container_, chatId_, twoPane());
    if (header_) {
      main_->replaceWidget(header_, bar);
      header_->deleteLater();
    } else {
      main_->insertWidget(0, bar);
    }
    header_ = bar;
    return;
  }
  const bool deleted = peer_.deleted();
  const DetailsPaneState pane = container_.read(detailsPaneProvider);
  ChatHeader::Params params;
  params.chatId = chatId_;
  params.showBack = !twoPane();
  params.twoPane = twoPane();
  params.onBack = [this] {
    if (router_) router_->go(AppRoutes::chats);
  };
  if (!deleted) params.onDetails = [this] { openDetails(); };
  params.onSearch = [this] { openSearch(); };
  // The order counts: conversationCallsOffered() is called with the container only after it is
  // known to be set.
  if (conversationCallHook() && conversationCallsOffered() && conversationCallsOffered()(container_) && chat_) {
    if (const auto* direct = chat_->kind.as<DirectChatKind>()) {
      // The peer's id is copied, because chat_ can be replaced while this header still exists.
      params.onCall = [this, peerId = direct->peerId](bool video) {
        if (conversationCallHook()) conversationCallHook()(container_, peerId, chatId_, video);
      };
    }
  }
  params.detailsOpen = detailsPaneFits(*this) && pane.open;
  auto* next = new ChatHeader(container_, params);
  if (header_) {
    main_->replaceWidget(header_, next);
    // A header built again keeps the keyboard on the same control.
    if (qobject_cast<ChatHeader*>(header_.data())) handFocusOver(header_, next);
    // Comes after the focus has been handed over, as Qt moves the focus off a widget that gets
    // hidden. Hiding is needed because the old header remains a child, outside the layout, until
    // deleteLater() takes effect.
    header_->hide();
    header_->deleteLater();
  } else {
    main_->insertWidget(0, next);
  }
  header_ = next;
  // Outlives the header: a new header at index 0 leaves the bar where it is, and it is built only
  // at the start or after a search.
  if (!pinnedBar_) {
    pinnedBar_ = new PinnedBar(container_, chatId_, [this] { openPinnedMessages(this, container_, router_, chatId_); });
    main_->insertWidget(1, pinnedBar_);
  }
}

void ChatScreen::rebuildBottom() {
  if (!main_ || shown_ != Shown::conversation) return;
  const bool deleted = peer_.deleted();
  const bool blocked = !deleted && peer_.blocked();
  // Search comes before deleted, deleted before blocked, and the composer is what remains. Blocked
  // without a loaded direct chat gives an empty widget, since the blocked bar needs the peer's id
  // and name.
  const int kind = searchOpen_ ? kSearchMatches
                   : deleted   ? kDeleted
                   : blocked   ? (chat_ && chat_->kind.is<DirectChatKind>() ? kBlocked : kEmpty)
                               : kComposer;
  // Chat updates come here often. Leaving an unchanged kind alone keeps the composer alive, and
  // with it the text, the cursor and the focus.
  if (kind == bottomKind_) return;
  bottomKind_ = kind;
  if (bottom_) {
    main_->removeWidget(bottom_);
    bottom_->deleteLater();
  }
  // Cleared before the next widget is chosen, so reply(), edit() and focusConversation() cannot
  // reach a composer that is waiting to be deleted.
  composer_ = nullptr;
  QWidget* next = nullptr;
  if (kind == kComposer) {
    composer_ = new ChatComposerView(container_, chatId_);
    next = composer_;
  } else if (kind == kDeleted) {
    auto* note = new TlText(AppLocalizations::ofOrEnglish(this).conversation().deletedNote(), TalvioTypography::body(),
                            ColorRole::inkMuted);
    note->setAlignment(Qt::AlignCenter);
    note->setObjectName(QStringLiteral("chat.deletedNote"));
    note->setContentsMargins(24, 16, 24, 24);
    next = note;
  } else if (kind == kSearchMatches) {
    next = new ChatSearchMatches(container_, chatId_);
  } else if (kind == kBlocked) {
    // kBlocked is chosen only for a loaded direct chat, so neither chat_ nor this pointer is null
    // here.
    const auto* direct = chat_->kind.as<DirectChatKind>();
    next = new BlockedChatBar(container_, direct->peerId, direct->peerName);
  } else {
    next = new QWidget;
  }
  main_->addWidget(next);
  bottom_ = next;
}

// Builds the pane anew on each call. A person picked in this chat comes first, then the peer of a
// direct chat, and a group with nobody picked shows its info. Group info needs the router, so
// without one that case shows no pane.
void ChatScreen::rebuildPane() {
  if (!columns_ || shown_ != Shown::conversation) return;
  const DetailsPaneState state = container_.read(detailsPaneProvider);
  std::optional<QString> person = state.personIn(chatId_);
  if (!person && chat_) {
    if (const auto* direct = chat_->kind.as<DirectChatKind>()) person = direct->peerId;
  }
  const bool group = chat_ && chat_->kind.is<GroupChatKind>();
  const bool show = state.open && detailsPaneFits(*this) && (person || (group && router_));
  if (pane_) {
    columns_->removeWidget(pane_);
    pane_->deleteLater();
    pane_ = nullptr;
  }
  if (!show) return;
  if (!person) {
    auto* info = makeGroupInfoPane(container_, *router_, chatId_,
                                   [this] { container_.read(detailsPaneProvider.notifier())->close(); });
    info->setFixedWidth(kPaneWidth);
    columns_->addWidget(info);
    pane_ = info;
    return;
  }
  PersonProfileView::Params params;
  params.userId = *person;
  params.inPane = true;
  params.chat = chatId_;
  params.onClose = [this] { container_.read(detailsPaneProvider.notifier())->close(); };
  // Only in a group does the profile have something to go back to, the group's info; for a direct
  // chat the profile is the pane's first page.
  if (chat_ && chat_->kind.is<GroupChatKind>()) {
    params.onBack = [this] { container_.read(detailsPaneProvider.notifier())->back(); };
  }
  params.onOpenChat = [this](const QString& chatId) {
    if (router_) router_->go(AppRoutes::chat(chatId));
  };
  auto* frame = new QWidget;
  frame->setObjectName(QStringLiteral("detailsPane.") + chatId_);
  frame->setFixedWidth(kPaneWidth);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(0, 0, 0, 0);
  auto* profile = new PersonProfileView(container_, params);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("detailsPane"));
  auto* inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 0, 0, 0);
  profile->setObjectName(QStringLiteral("detailsPane.person.") + *person);
  inner->addWidget(profile);
  column->addWidget(content);
  columns_->addWidget(frame);
  pane_ = frame;
}

void ChatScreen::openDetails() {
  if (!chat_) return;
  // With room for the pane the same control opens and closes it. Without room, a group leads to a
  // screen of its own and a direct chat to the peer's page.
  if (detailsPaneFits(*this)) {
    container_.read(detailsPaneProvider.notifier())->toggle();
    return;
  }
  if (chat_->kind.is<GroupChatKind>()) {
    // Without room for the pane, the group's info is its own screen.
    if (router_) router_->go(AppRoutes::groupInfo(chatId_));
    return;
  }
  if (const auto* direct = chat_->kind.as<DirectChatKind>()) openPerson(direct->peerId);
}

void ChatScreen::openPerson(const QString& userId) {
  if (detailsPaneFits(*this)) {
    container_.read(detailsPaneProvider.notifier())->showPerson(chatId_, userId);
    return;
  }
  // The lambda captures nothing and takes its values as parameters. A coroutine copies its
  // parameters into its frame, while captures live in the lambda object, which is gone after this
  // statement even though the push is still running. The other spawned lambdas in this screen
  // follow the same rule.
  if (router_)
    spawn([](AppRouter* router, QString location) -> QCoro::Task<> {
      auto pushing = router->push(location);
      co_await std::move(pushing);
    }(router_, AppRoutes::person(userId, chatId_)));
}

void ChatScreen::reply(const Message& message) {
  // The mode is held by the provider and not by the composer, so it is set even when no composer
  // is there to focus.
  container_.read(composerModeOfProvider(chatId_).notifier())->reply(message);
  if (composer_) composer_->focusField();
}

void ChatScreen::edit(const Message& message) {
  container_.read(composerModeOfProvider(chatId_).notifier())->edit(message);
  if (composer_) composer_->focusField();
}

PinnedBar* ChatScreen::pinnedBar() const { return pinnedBar_.data(); }

// One test shared by the drop target, the message actions, the menu and reactions, so they agree
// on when the chat can no longer be written to.
bool ChatScreen::readOnly() const {
  return peer_.deleted() || peer_.blocked();
}

QList<MessageAction> ChatScreen::actionsFor(const Message& message) const {
  const auto* meValue = container_.read(currentUserIdProvider).valueOrNull();
  // Two kinds of absence, no value yet and a value without an id, both become an empty me.
  const std::optional<QString> me = meValue ? *meValue : std::nullopt;
  const bool canReport = container_.read(backendCapabilitiesProvider).reportMessage;
  return messageActions(message, canReport, chatMessageRights(chat_), me, pinnedIds_, readOnly());
}

void ChatScreen::openSearch() { container_.read(chatSearchProvider(chatId_).notifier())->open(); }

// With a point, the menu opens there as a context menu. Without one, it shows a copy of the
// message's row as a preview. The choice comes back later and is passed to onAction() or react().
void ChatScreen::openMenu(const Message& message, std::optional<QPoint> at) {
  const QList<MessageAction> actions = actionsFor(message);
  const bool canReact = canReactTo(message) && !readOnly();
  if (actions.isEmpty() && !canReact) return;
  const auto* meValue = container_.read(currentUserIdProvider).valueOrNull();
  const std::optional<QString> me = meValue ? *meValue : std::nullopt;
  const std::optional<QString> mine = myReaction(message);
  // Called on the spot to get one task from two branches. Capturing by reference works because
  // this lambda is not a coroutine itself and has returned before the locals go.
  QCoro::Task<std::optional<MessageMenuChoice>> showing = [&]() {
    if (at) return showMessageContextMenu(this, actions, canReact, mine, *at);
    MessageRowInputs inputs;
    inputs.message = message;
    inputs.currentUserId = me;
    inputs.isGroup = chat_ && chat_->kind.is<GroupChatKind>();
    inputs.twoPane = twoPane();
    inputs.gap = 0;
    QWidget* preview = buildMessageRow(inputs, AppLocalizations::ofOrEnglish(this));
    // The menu gets the height of the bottom bar: a bar of 120 gives 120. With no bar, or one not
    // laid out yet and so of height 0, it gets 69.
    const int inset = bottom_ && bottom_->height() > 0 ? bottom_->height() : 69;
    return showMessageMenu(this, actions, preview, canReact, mine, isOutgoing(message, me), inset);
  }();
  // The message is copied into the callback, because the caller's reference may be gone by the
  // time the user chooses.
  lifetime_.run(std::move(showing), [this, message](const std::optional<MessageMenuChoice>& choice) {
    if (!choice) return;
    if (const auto* action = std::get_if<MessageMenuAction>(&*choice)) onAction(message, action->action);
    if (const auto* reaction = std::get_if<MessageMenuReaction>(&*choice)) react(message, reaction->emoji);
  });
}

void ChatScreen::onAction(const Message& message, MessageAction action) {
  // There is no default, so a compiler that warns about unhandled enumerators points here when an
  // action is added.
  switch (action) {
    case MessageAction::reply:
      reply(message);
      return;
    case MessageAction::forward:
      forward(message);
      return;
    case MessageAction::copy:
      copy(message);
      return;
    case MessageAction::edit:
      edit(message);
      return;
    case MessageAction::pin:
      setPinned(message, true);
      return;
    case MessageAction::unpin:
      setPinned(message, false);
      return;
    case MessageAction::report:
      report(message);
      return;
    case MessageAction::delete_:
      deleteMessage(message);
      return;
  }
}

void ChatScreen::react(const Message& message, const QString& emoji) {
  // The thread's reaction callback leads straight here and skips the test in openMenu(), so the
  // test is repeated.
  if (readOnly()) return;
  // Fetched before the request starts and held in a QPointer, which turns null if the messenger is
  // destroyed in the meantime. Success shows no note; the callback speaks only on failure.
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(this);
  auto toggling = toggleReaction(container_.read(messageRepositoryProvider), message, emoji);
  lifetime_.run(std::move(toggling), [this, messenger](const Result<void>& result) {
    if (const auto* err = result.err()) {
      showMessageFailure(messenger, err->failure,
                         AppLocalizations::ofOrEnglish(this).messageActions().reactionFailed());
    }
  });
}

void ChatScreen::copy(const Message& message) {
  const std::optional<QString> text = copyTextOf(message.content);
  // Without text the clipboard keeps what it held, and no note claims a copy.
  if (!text || text->isEmpty()) return;
  QGuiApplication::clipboard()->setText(*text);
  showMessageNote(SnackBarMessenger::of(this), AppLocalizations::ofOrEnglish(this).messageActions().messageCopied());
}

void ChatScreen::setPinned(const Message& message, bool pinned) {
  if (!message.id) return;
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(this);
  // The namespace is needed: inside the class, the plain name finds this method and hides the free
  // function.
  auto changing = talvio::setPinned(container_.read(messageRepositoryProvider), message, pinned);
  // The block of the catalogue outlives the notes it words.
  const MessageActionTexts* texts = &AppLocalizations::ofOrEnglish(this).messageActions();
  // Spawned and not tied to lifetime_, so the outcome is still told after the user has left the
  // chat. That is why it takes the messenger and the texts as parameters and does not use this.
  spawn([](QCoro::Task<Result<void>> task, QPointer<SnackBarMessenger> notes, bool pin,
           const MessageActionTexts* texts) -> QCoro::Task<> {
    const Result<void> result = co_await std::move(task);
    const MessageActionTexts& words = *texts;
    const auto* err = result.err();
    if (!err) {
      showMessageNote(notes, pin ? words.pinned() : words.unpinned());
    } else if (err->failure.is<AppFailureForbidden>()) {
      showMessageNote(notes, words.pinAdminsOnly());
    } else if (const auto* invalid = err->failure.as<AppFailureValidation>();
               invalid && invalid->field == QLatin1String("pin") && invalid->message == QLatin1String("too_many")) {
      showMessageNote(notes, words.pinLimit());
    } else {
      showMessageFailure(notes, err->failure, words.pinFailed());
    }
  }(std::move(changing), messenger, pinned, texts));
}

void ChatScreen::deleteMessage(const Message& message) {
  const MessageActionTexts& words = AppLocalizations::ofOrEnglish(this).messageActions();
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(this);
  auto asking =
      showTlConfirmDialog(this, words.deleteTitle(), words.deleteBody(), words.deleteConfirm(), std::nullopt, true);
  // The question ends with the screen, so a screen that has gone deletes nothing. Once confirmed,
  // the removal is spawned and no longer depends on the screen.
  lifetime_.run(std::move(asking), [this, message, messenger](bool confirmed) {
    if (!confirmed) return;
    auto thread = container_.read(chatThreadProvider(chatId_).notifier());
    auto removing = thread->remove(message);
    // The row stays until the server agrees; a refusal leaves it as it was.
    const MessageActionTexts* words = &AppLocalizations::ofOrEnglish(this).messageActions();
    spawn([](QCoro::Task<Result<void>> task, QPointer<SnackBarMessenger> notes,
             const MessageActionTexts* words) -> QCoro::Task<> {
      const Result<void> result = co_await std::move(task);
      if (const auto* err = result.err()) {
        const MessageActionTexts& texts = *words;
        if (err->failure.is<AppFailureForbidden>()) {
          showMessageNote(notes, texts.deleteNotAllowed());
        } else {
          showMessageFailure(notes, err->failure, texts.deleteFailed());
        }
      }
    }(std::move(removing), messenger, words));
  });
}

void ChatScreen::forward(const Message& message) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const auto* meValue = container_.read(currentUserIdProvider).valueOrNull();
  const std::optional<QString> me = meValue ? *meValue : std::nullopt;
  QString source;
  // A message that was itself forwarded keeps its first source. If Bo forwards Ann's message and
  // Cy forwards it on, the name is still Ann's.
  if (message.forwardedFrom) {
    source = displayPersonName(message.forwardedFrom->name, texts);
  } else if (isOutgoing(message, me)) {
    source = texts.conversation().you();
  } else {
    const auto* known = container_.read(chatPersonProvider(message.senderId)).valueOrNull();
    // known points to an optional, so both the pointer and the optional are tested before the
    // person is taken. Without a person, senderNameIn() gets null.
    const Person* person = known && *known ? &**known : nullptr;
    source = displayPersonName(senderNameIn(chat_ ? &*chat_ : nullptr, message.senderId, person), texts);
  }
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(this);
  auto picking = showForwardPicker(this, container_, source, message);
  lifetime_.run(std::move(picking), [this, message, messenger](const std::optional<QStringList>& chosen) {
    if (!chosen || chosen->isEmpty()) return;
    // Titles now, for naming chats that fail.
    QHash<QString, QString> titles;
    if (const auto* targets = container_.read(forwardTargetsProvider).valueOrNull()) {
      for (const Chat& chat : *targets) titles.insert(chat.id, chatTitleOf(chat));
    }
    auto sending = forwardToChats(container_.read(messageRepositoryProvider), message, *chosen);
    // The catalogue outlives the notes it words.
    const AppLocalizations* catalogue = &AppLocalizations::ofOrEnglish(this);
    spawn([](QCoro::Task<ForwardOutcome> task, QPointer<SnackBarMessenger> notes, QHash<QString, QString> names,
             const AppLocalizations* catalogue) -> QCoro::Task<> {
      const ForwardOutcome outcome = co_await std::move(task);
      const AppLocalizations& texts = *catalogue;
      const MessageActionTexts& words = texts.messageActions();
      // Three outcomes: all sent, none sent, or some. With three chats chosen and one failed, the
      // note gives 2 and the title of the third; a chat whose title was not found is named by its
      // id.
      if (outcome.complete()) {
        showMessageNote(notes, texts.forwardDone(int(outcome.forwarded.size())));
      } else if (outcome.forwarded.isEmpty()) {
        showMessageFailure(notes, outcome.failure.value_or(AppFailure::unknown()), words.forwardFailed());
      } else {
        QStringList missed;
        for (const QString& id : outcome.failed) missed.append(names.value(id, id));
        showMessageNote(notes, words.forwardPartly(int(outcome.forwarded.size()), missed));
      }
    }(std::move(sending), messenger, titles, catalogue));
  });
}

void ChatScreen::report(const Message& message) {
  if (!message.id) return;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const auto* known = container_.read(chatPersonProvider(message.senderId)).valueOrNull();
  const Person* person = known && *known ? &**known : nullptr;
  const QString sender = displayPersonName(senderNameIn(chat_ ? &*chat_ : nullptr, message.senderId, person), texts);
  // The flow is supplied from elsewhere and may be unset, in which case nothing opens.
  if (!reportMessageFlow()) return;
  // Two-pane windows show the form as a dialog, one pane pushes its page.
  AppRouter* router = twoPane() ? nullptr : router_;
  auto reporting = reportMessageFlow()(this, container_, router, chatId_, message, sender);
  // The result is itself a function, and it may be empty, so it is tested before it is called.
  lifetime_.run(std::move(reporting), [](const std::function<void()>& closed) {
    if (closed) closed();
  });
}

void ChatScreen::openLink(const LinkTarget& link) {
  // The host comes first, so a link that hides where it goes shows it.
  const ConversationTexts& words = AppLocalizations::ofOrEnglish(this).conversation();
  // Copied so that the address opened is the one the dialog showed, whatever becomes of the
  // caller's link while the dialog is up.
  const QUrl url = link.url;
  lifetime_.run(showTlConfirmDialog(this, link.host, link.full, words.openLinkConfirm()), [url](bool open) {
    if (open) QDesktopServices::openUrl(url);
  });
}

void ChatScreen::note(const QString& text) {
  if (auto* messenger = SnackBarMessenger::of(this)) {
    // The bar now on screen is taken down first, and the new text then gets its own 4 seconds.
    messenger->hideCurrentSnackBar();
    messenger->showSnackBar(SnackBar{text, std::chrono::milliseconds(4000), QString()});
  }
}

// Merges triggers: several in one turn of the event loop lead to a single check. The failed state
// is forgotten before the early return, so a retry still counts when a check is already queued.
void ChatScreen::scheduleMarkRead(bool retry) {
  if (retry) lastFailedMarkRead_.reset();
  if (markReadQueued_) return;
  markReadQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    markReadQueued_ = false;
    markReadIfNeeded();
  });
}

void ChatScreen::markReadIfNeeded() {
  // A check that arrives during a request is dropped and not remembered; the next trigger makes a
  // new one.
  if (markReadInFlight_) return;
  // Only the chat on screen, in an active window of an app in the foreground.
  if (!isVisible() || !window() || !window()->isActiveWindow()) return;
  if (!container_.read(appForegroundProvider)) return;
  if (!chat_ || chat_->unreadCount == 0) return;
  const auto status = container_.read(connectionStatusProvider);
  // While the provider has no value, the monitor is asked directly for the status.
  const ConnectionStatus current =
      status.valueOrNull() ? *status.valueOrNull() : container_.read(connectionMonitorProvider)->status();
  if (current != ConnectionStatus::online) return;
  // Names the state the request was made for. If marking fails with 3 unread at 10:00, updates
  // with the same pair send nothing; a new message makes it 4 at 10:05, and that is tried. Without
  // this a lasting failure would be repeated on each chat update.
  const std::pair<qint64, QDateTime> pair{chat_->unreadCount, chat_->updatedAt};
  if (lastFailedMarkRead_ == pair) return;
  markReadInFlight_ = true;
  ++markReadRequests_;
  auto repository = container_.read(chatRepositoryProvider);
  lifetime_.run(repository->markRead(chatId_), [this, pair](const Result<void>& result) {
    // Cleared on success and on failure alike; left set, it would block each later request of this
    // screen.
    markReadInFlight_ = false;
    if (result.err()) {
      lastFailedMarkRead_ = pair;
    } else {
      lastFailedMarkRead_.reset();
    }
  });
}

}  // namespace talvio
