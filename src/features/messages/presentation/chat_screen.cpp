/*
 * Shows one chat as a header, a thread, a bottom bar and, in wide windows, a details pane, or as a
 * full-screen state when there is no chat to show. Provider listeners keep the latest chat, peer
 * and block state in members; render() picks the state, and the rebuild methods turn the members
 * into widgets once buildConversation() has made the layouts. Marking as read runs beside this:
 * triggers queue a check for the next event loop turn, and the check tests its conditions afresh
 * before sending a request.
 */
#include "features/messages/presentation/chat_screen.h"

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
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_context_menu.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_menu_card.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_top_bar.h"
#include "core/theme/talvio_typography.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/blocking/presentation/blocked_users_screen.h"
#include "features/chats/application/chat_providers.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/link_target.h"
#include "features/messages/application/message_labels.h"
#include "features/messages/presentation/chat_composer_view.h"
#include "features/messages/presentation/chat_header.h"
#include "features/messages/presentation/message_row.h"
#include "features/messages/presentation/message_thread_view.h"
#include "features/people/application/current_user_provider.h"
#include "features/people/presentation/person_profile/person_profile_view.h"
#include "l10n/app_localizations.h"
#include "l10n/conversation_texts.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Measured on the whole window, not on this view. At 1120 the fixed pane of 360 leaves 760 for
// everything else.
constexpr int kPaneWindowWidth = 1120;
constexpr int kPaneWidth = 360;

// Runs during static initialisation. The factory returns a widget without a parent, so the caller
// has to take ownership.
const ScreenRegistration chatScreenRegistration{
    "chat", [](const ScreenRequest& request) -> QWidget* {
      return new ChatScreen(request.container, &request.router, request.state.pathParameter(QStringLiteral("chatId")));
    }};

// Held in bottomKind_, where -1 means nothing is built yet. openMenu() also reads it: anything but
// kComposer makes the chat read-only.
enum BottomKind { kComposer, kDeleted, kBlocked, kEmpty };

}  // namespace

// One hook shared by all chat screens, created on first use. While it is empty,
// buildConversation() passes no call-back action to the thread.
ConversationCallHook& conversationCallHook() {
  static ConversationCallHook hook;
  return hook;
}

bool detailsPaneFits(const QWidget& view) {
  const QWidget* window = view.window();
  return WidthClassContext::isTwoPane(view) && window && window->width() >= kPaneWindowWidth;
}

ChatScreen::ChatScreen(ProviderContainer& container, AppRouter* router, QString chatId, QWidget* parent)
    : QWidget(parent), container_(container), router_(router), chatId_(std::move(chatId)) {
  setObjectName(QStringLiteral("chat.screen.") + chatId_);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);

  lifetime_ += container_.listen(
      openChatProvider(chatId_),
      [this](const AsyncValue<std::optional<Chat>>& value) {
        loadFailed_ = LoadFailure::showsLoadFailure(value);
        // There are two levels here. A null pointer means no value has arrived, so the last chat
        // stays; a value holding none means there is no such chat, which clears chatKnown_.
        if (const auto* chat = value.valueOrNull()) {
          loadedOnce_ = true;
          chat_ = *chat;
          chatKnown_ = chat->has_value();
          if (chat_) {
            // Kept after the chat itself is gone, so render() can tell a group that was removed
            // from a chat that was never found.
            if (const auto* group = chat_->kind.as<GroupChatKind>()) lastGroupTitle_ = group->title;
          }
        }
        const auto* direct = chat_ ? chat_->kind.as<DirectChatKind>() : nullptr;
        const QString peer = direct ? direct->peerId : QString();
        // The peer's listeners are replaced only when the peer changes, and the old person and
        // block state are cleared first so they never show for the new peer. A group has an empty
        // peer and gets no listeners.
        if (peer != watchedPeer_) {
          watchedPeer_ = peer;
          peerLifetime_.renew();
          peer_.reset();
          peerBlocked_ = false;
          if (!peer.isEmpty()) {
            peerLifetime_ += container_.listen(
                chatPersonProvider(peer),
                [this](const AsyncValue<std::optional<Person>>& person) {
                  // An update without a person keeps the last one known.
                  if (const auto* known = person.valueOrNull(); known && *known) peer_ = *known;
                  rebuildBottom();
                  rebuildTop();
                },
                true);
            peerLifetime_ += container_.listen(
                isBlockedProvider(peer),
                [this](bool blocked) {
                  peerBlocked_ = blocked;
                  rebuildBottom();
                  rebuildTop();
                },
                true);
          }
        }
        render();
        scheduleMarkRead(false);
      },
      true);
  // A changed connection, like a change of foreground state below, allows another try at a
  // mark-read that failed before.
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
        if (request != chatId_) return;
        // Deferred one turn so that the composer can be built first. take() stands before the
        // composer_ test, so it is called even when no composer is shown.
        QTimer::singleShot(0, this, [this] {
          if (container_.read(composerFocusRequestProvider.notifier())->take(chatId_) && composer_) {
            composer_->focusField();
          }
        });
      },
      true);

  // Escape ends a reply or an edit; it never leaves the chat.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Limits the key to focus within this screen, so it does not act for widgets elsewhere in the
  // window.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this,
          [this] { container_.read(composerModeOfProvider(chatId_).notifier())->clear(); });
}

ChatScreen::~ChatScreen() {
  // The listeners capture this, so they are ended before the members and child widgets they use
  // are destroyed.
  lifetime_.end();
  peerLifetime_.end();
}

bool ChatScreen::twoPane() const { return WidthClassContext::isTwoPane(*this); }

bool ChatScreen::event(QEvent* event) {
  // Reading happens only while the window is active.
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) scheduleMarkRead(true);
  return QWidget::event(event);
}

void ChatScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A window narrowed below the pane's width closes the pane; widening does not reopen it.
  if (pane_ && !detailsPaneFits(*this)) {
    // Closing makes the provider's listener remove the pane, so it waits until the resize is over.
    // The timer is tied to this and does not fire once the screen is gone.
    QTimer::singleShot(0, this, [this] { container_.read(detailsPaneProvider.notifier())->close(); });
  }
}

// Chooses what fills the screen. A loaded "no chat" means removed if a group title was ever seen,
// otherwise not found. A load failure counts only while no chat is known, so a failed refresh
// leaves the conversation up. Until the first result arrives, the conversation is shown as well.
void ChatScreen::render() {
  Shown next = Shown::conversation;
  if (loadedOnce_ && !chatKnown_) {
    next = lastGroupTitle_ ? Shown::removed : Shown::notFound;
  } else if (!chatKnown_ && loadFailed_) {
    next = Shown::failed;
  }
  // With the state unchanged, only the header and the bottom bar are refreshed; the thread widget
  // stays as it is.
  if (next == shown_) {
    if (next == Shown::conversation) {
      rebuildTop();
      rebuildBottom();
    }
    return;
  }
  shown_ = next;
  // The children go with the body, so the pointers to them are cleared at once. main_ and columns_
  // are left set, which is why the rebuild methods must check shown_ too.
  if (body_) body_->deleteLater();
  header_ = nullptr;
  thread_ = nullptr;
  bottom_ = nullptr;
  composer_ = nullptr;
  pane_ = nullptr;
  // Matches no BottomKind, so the next rebuildBottom() cannot return early.
  bottomKind_ = -1;
  if (next == Shown::conversation) {
    buildConversation();
  } else {
    body_ = fullScreen(next);
    root_->addWidget(body_);
  }
}

QWidget* ChatScreen::fullScreen(Shown shown) {
  const ConversationTexts& words = ConversationTexts::of(AppLocalizations::ofOrEnglish(this));
  TlFullScreenStateParams params;
  QString key;
  switch (shown) {
    case Shown::removed:
      params.icon = QStringLiteral("users");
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
      params.icon = QStringLiteral("message-circle");
      params.title = words.notFoundTitle();
      params.body = words.notFoundBody();
      params.tone = TlStateTone::brand;
      key = QStringLiteral("chat.notFound.");
      break;
    // Covers the failed state. Retrying invalidates the provider; the listener then receives the
    // new result and render() replaces this page.
    default:
      params.icon = QStringLiteral("alert-triangle");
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
  // With a single pane the page needs its own way back to the chat list.
  if (!twoPane()) {
    auto* bar = new TlTopBar(TlTopBar::Params{QString(), true, false, false, false});
    bar->setOnBack([this] {
      if (router_) router_->go(AppRoutes::chats);
    });
    column->addWidget(bar);
  }
  column->addWidget(new TlFullScreenState(params), 1);
  return page;
}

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
  callbacks.onMention = [this](const QString& userId) { openPerson(userId); };
  callbacks.onLink = [this](const LinkTarget& link) { openLink(link); };
  callbacks.onRefusedLink = [this] { note(ConversationTexts::of(AppLocalizations::ofOrEnglish(this)).linkRefused()); };
  // Checked here to decide whether the action is offered, and again on use because the hook can be
  // emptied in between.
  if (conversationCallHook()) {
    callbacks.onCallBack = [this](const QString& peerId, bool video) {
      if (conversationCallHook()) conversationCallHook()(container_, peerId, chatId_, video);
    };
  }
  thread_ = new MessageThreadView(container_, chatId_, std::move(callbacks));
  main_->addWidget(thread_, 1);
  body_ = body;
  root_->addWidget(body);
  // These need the layouts and the thread in place: the header is inserted at index 0, above the
  // thread, and the bottom bar is appended below it.
  rebuildTop();
  rebuildBottom();
  rebuildPane();
}

void ChatScreen::rebuildTop() {
  if (!main_ || shown_ != Shown::conversation) return;
  const bool deleted = peerDeleted(chat_, peer_);
  const DetailsPaneState pane = container_.read(detailsPaneProvider);
  ChatHeader::Params params;
  params.chatId = chatId_;
  params.showBack = !twoPane();
  params.twoPane = twoPane();
  params.onBack = [this] {
    if (router_) router_->go(AppRoutes::chats);
  };
  if (!deleted) params.onDetails = [this] { openDetails(); };
  // The provider's open flag can be set while the window is too narrow, so the header shows the
  // pane as open only if it also fits.
  params.detailsOpen = detailsPaneFits(*this) && pane.open;
  auto* next = new ChatHeader(container_, params);
  // The new header takes the old one's place in the layout. The old one is deleted later, since
  // this can run from one of its own callbacks.
  if (header_) {
    main_->replaceWidget(header_, next);
    header_->deleteLater();
  } else {
    main_->insertWidget(0, next);
  }
  header_ = next;
}

void ChatScreen::rebuildBottom() {
  if (!main_ || shown_ != Shown::conversation) return;
  const bool deleted = peerDeleted(chat_, peer_);
  const bool blocked = !deleted && peerBlocked_;
  // A deleted peer wins over a blocked one. The blocked bar needs a direct chat for the peer's id
  // and name; without one the bottom stays empty.
  const int kind = deleted   ? kDeleted
                   : blocked ? (chat_ && chat_->kind.is<DirectChatKind>() ? kBlocked : kEmpty)
                             : kComposer;
  // Keeps the existing widget while the kind is unchanged, so a chat update does not replace the
  // composer the user is typing in.
  if (kind == bottomKind_) return;
  bottomKind_ = kind;
  if (bottom_) {
    main_->removeWidget(bottom_);
    bottom_->deleteLater();
  }
  composer_ = nullptr;
  QWidget* next = nullptr;
  if (kind == kComposer) {
    composer_ = new ChatComposerView(container_, chatId_);
    next = composer_;
  } else if (kind == kDeleted) {
    auto* note = new TlText(ConversationTexts::of(AppLocalizations::ofOrEnglish(this)).deletedNote(),
                            TalvioTypography::body(), ColorRole::inkMuted);
    note->setAlignment(Qt::AlignCenter);
    note->setObjectName(QStringLiteral("chat.deletedNote"));
    note->setContentsMargins(24, 16, 24, 24);
    next = note;
  } else if (kind == kBlocked) {
    // kBlocked is chosen only for a direct chat, so neither chat_ nor direct is null here.
    const auto* direct = chat_->kind.as<DirectChatKind>();
    next = new BlockedChatBar(container_, direct->peerId, direct->peerName);
  } else {
    next = new QWidget;
  }
  main_->addWidget(next);
  bottom_ = next;
}

void ChatScreen::rebuildPane() {
  if (!columns_ || shown_ != Shown::conversation) return;
  const DetailsPaneState state = container_.read(detailsPaneProvider);
  // The person picked for this chat comes first, then the peer of a direct chat. A group with
  // nobody picked has no one to show and gets no pane.
  std::optional<QString> person = state.personIn(chatId_);
  if (!person && chat_) {
    if (const auto* direct = chat_->kind.as<DirectChatKind>()) person = direct->peerId;
  }
  const bool show = state.open && detailsPaneFits(*this) && person;
  // The old pane is removed on each call, even when the same person is shown again.
  if (pane_) {
    columns_->removeWidget(pane_);
    pane_->deleteLater();
    pane_ = nullptr;
  }
  if (!show) return;
  PersonProfileView::Params params;
  params.userId = *person;
  params.inPane = true;
  params.chat = chatId_;
  params.onClose = [this] { container_.read(detailsPaneProvider.notifier())->close(); };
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

// A group opens its own screen. For a direct chat this toggles the pane where it fits and
// otherwise opens the peer's page. It does nothing until a chat is loaded.
void ChatScreen::openDetails() {
  if (!chat_) return;
  if (chat_->kind.is<GroupChatKind>()) {
    // The group's info is its own screen.
    if (router_) router_->go(AppRoutes::groupInfo(chatId_));
    return;
  }
  if (detailsPaneFits(*this)) {
    container_.read(detailsPaneProvider.notifier())->toggle();
    return;
  }
  if (const auto* direct = chat_->kind.as<DirectChatKind>()) openPerson(direct->peerId);
}

void ChatScreen::openPerson(const QString& userId) {
  if (detailsPaneFits(*this)) {
    container_.read(detailsPaneProvider.notifier())->showPerson(chatId_, userId);
    return;
  }
  // Router and location are passed as parameters, not captured: the lambda object is gone after
  // this statement, while parameters are copied into the coroutine's frame and last across the
  // co_await.
  if (router_)
    spawn([](AppRouter* router, QString location) -> QCoro::Task<> {
      auto pushing = router->push(location);
      co_await std::move(pushing);
    }(router_, AppRoutes::person(userId, chatId_)));
}

void ChatScreen::reply(const Message& message) {
  container_.read(composerModeOfProvider(chatId_).notifier())->reply(message);
  if (composer_) composer_->focusField();
}

void ChatScreen::edit(const Message& message) {
  container_.read(composerModeOfProvider(chatId_).notifier())->edit(message);
  if (composer_) composer_->focusField();
}

// Offers only what fits the message. In a writable chat, one's own sent text gets reply, copy and
// edit, and someone else's text gets reply and copy. One's own text without a server id gets copy
// only, because reply and edit need that id. No menu opens when nothing applies.
void ChatScreen::openMenu(const Message& message, const QPoint& at) {
  if (isEventRow(message)) return;
  const ConversationTexts& words = ConversationTexts::of(AppLocalizations::ofOrEnglish(this));
  const auto me = container_.read(currentUserIdProvider).valueOrNull();
  const bool mine = me && *me && isOutgoing(message, *me);
  const bool readOnly = bottomKind_ != kComposer;
  std::vector<TlMenuItem> items;
  if (!readOnly && message.id)
    items.push_back(
        {QStringLiteral("reply"), QStringLiteral("reply"), words.reply(), QStringLiteral("messageMenu.reply")});
  const std::optional<QString> editable = editableTextOf(message.content);
  if (editable && !editable->isEmpty()) {
    items.push_back(
        {QStringLiteral("copy"), QStringLiteral("copy"), words.copyText(), QStringLiteral("messageMenu.copy")});
  }
  if (!readOnly && mine && message.id && message.content.is<TextContent>()) {
    items.push_back(
        {QStringLiteral("edit"), QStringLiteral("pencil"), words.edit(), QStringLiteral("messageMenu.edit")});
  }
  if (items.empty()) return;
  // The message is captured by value because the answer comes later, when the reference passed in
  // may no longer be valid.
  lifetime_.run(showTlContextMenu(this, at, items), [this, message](const std::optional<QVariant>& chosen) {
    if (!chosen) return;
    const QString action = chosen->toString();
    if (action == QLatin1String("reply")) reply(message);
    if (action == QLatin1String("edit")) edit(message);
    if (action == QLatin1String("copy")) {
      QGuiApplication::clipboard()->setText(editableTextOf(message.content).value_or(QString()));
    }
  });
}

void ChatScreen::openLink(const LinkTarget& link) {
  // The host comes first, so a link that hides where it goes shows it.
  const ConversationTexts& words = ConversationTexts::of(AppLocalizations::ofOrEnglish(this));
  const QUrl url = link.url;
  // Only the URL is copied into the callback, since the link reference may not outlast the dialog.
  // Nothing opens unless the user confirms.
  lifetime_.run(showTlConfirmDialog(this, link.host, link.full, words.openLinkConfirm()), [url](bool open) {
    if (open) QDesktopServices::openUrl(url);
  });
}

void ChatScreen::note(const QString& text) {
  if (auto* messenger = SnackBarMessenger::of(this)) {
    // Takes away the bar on display so that the new note is not held up behind it.
    messenger->hideCurrentSnackBar();
    messenger->showSnackBar(SnackBar{text, std::chrono::milliseconds(4000), QString()});
  }
}

void ChatScreen::scheduleMarkRead(bool retry) {
  // Cleared before the early return, so a retry counts even when a check is already queued.
  // Several triggers in one turn share that single check.
  if (retry) lastFailedMarkRead_.reset();
  if (markReadQueued_) return;
  markReadQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    // Reset before the check runs, so a trigger raised during it can queue another.
    markReadQueued_ = false;
    markReadIfNeeded();
  });
}

// Sends at most one request at a time, and only for a loaded chat with unread messages while the
// connection is online.
void ChatScreen::markReadIfNeeded() {
  if (markReadInFlight_) return;
  // Only the chat on screen, in an active window of an app in the foreground.
  if (!isVisible() || !window() || !window()->isActiveWindow()) return;
  if (!container_.read(appForegroundProvider)) return;
  if (!chat_ || chat_->unreadCount == 0) return;
  const auto status = container_.read(connectionStatusProvider);
  // The provider may not have delivered a status yet; the monitor is then asked directly.
  const ConnectionStatus current =
      status.valueOrNull() ? *status.valueOrNull() : container_.read(connectionMonitorProvider)->status();
  if (current != ConnectionStatus::online) return;
  // Identifies the state a failed request was for. After a failure with 3 unread, the same chat
  // state is skipped, while a fourth message changes the pair and is tried at once.
  const std::pair<qint64, QDateTime> pair{chat_->unreadCount, chat_->updatedAt};
  if (lastFailedMarkRead_ == pair) return;
  markReadInFlight_ = true;
  ++markReadRequests_;
  auto repository = container_.read(chatRepositoryProvider);
  // Captures the pair as it was when sent, because chat_ may change before the answer arrives.
  lifetime_.run(repository->markRead(chatId_), [this, pair](const Result<void>& result) {
    markReadInFlight_ = false;
    if (result.err()) {
      lastFailedMarkRead_ = pair;
    } else {
      lastFailedMarkRead_.reset();
    }
  });
}

}  // namespace talvio
