#include "features/conversation/presentation/message_thread_view.h"

#include "core/theme/talvio_motion.h"

#include "core/theme/talvio_icons.h"
#include "core/di/di.h"
#include "core/domain/width_class.h"
#include "core/utils/clock.h"
#include "core/utils/date_labels.h"
#include "core/utils/delay.h"
#include "core/utils/hash_combine.h"
#include "core/router/navigator_view.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_loading_pill.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_thread_skeleton.h"
#include "core/widgets/tl_virtual_list.h"
#include "core/theme/talvio_typography.h"
#include "features/chats/application/chat_providers.h"
#include "features/conversation/presentation/message_row.h"
#include "features/people/application/current_user_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/conversation_texts.h"
#include "shared/l10n/message_labels.h"

#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVariantAnimation>

namespace talvio {

namespace {

const QString kLoadingOlder = QStringLiteral("loadingOlder");
const QString kItem = QStringLiteral("item.");

}  // namespace

QString MessageThreadView::keyOf(const Message& message) { return kItem + message.clientId; }

MessageThreadView::MessageThreadView(ProviderContainer& container, QString chatId, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), container_(container), chatId_(std::move(chatId)), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("chat.threadView.") + chatId_);
  stack_ = new QStackedLayout(this);
  list_ = new TlVirtualList;
  list_->setObjectName(QStringLiteral("chat.thread.") + chatId_);
  list_->setReversed(true);
  list_->setSingleTabStop(true);
  list_->setAccessibleName(AppLocalizations::ofOrEnglish(this).conversation().messages());
  // A chat that opens puts the keyboard on its newest message.
  NavigatorView::markInitialFocus(list_);
  list_->setEstimatedRowHeight(64);
  list_->setDelegate({.build = [this](const QString& key) { return buildRow(key); }});
  stack_->addWidget(list_);
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadEarlier(); });
  // Rows are sized for the window's width class: a window that changes class
  // (or a thread built before it joined its window) builds them again.
  // Later: the window's resize reaches the list after the watcher, and rows are measured at its width.
  connect(new WidthClassWatcher(this), &WidthClassWatcher::changed, this,
          [this] { QTimer::singleShot(0, this, [this] { refreshAll(); }); });

  lifetime_ += container_.listen(
      currentUserIdProvider,
      [this](const AsyncValue<std::optional<QString>>& value) {
        const auto* id = value.valueOrNull();
        const std::optional<QString> next = id ? *id : std::nullopt;
        if (next == me_) return;
        me_ = next;
        placeUnreadDivider();
        refreshAll();
      },
      true);
  lifetime_ += container_.listen(
      openChatProvider(chatId_),
      [this](const AsyncValue<std::optional<Chat>>& value) {
        const auto* chat = value.valueOrNull();
        chat_ = chat ? *chat : std::nullopt;
        // The divider follows the unread count the chat had when it opened,
        // not the count after the screen marked it read.
        if (chat_ && !openedUnread_) openedUnread_ = chat_->unreadCount;
        placeUnreadDivider();
        refreshAll();
      },
      true);
  lifetime_ += container_.listen(
      chatThreadProvider(chatId_), [this](const ChatThreadState& state) { render(state); }, true);
  lifetime_ += container_.listen(
      threadHighlightsProvider(chatId_),
      [this](const std::optional<ThreadHighlight>& highlight) {
        searchHighlight_ = highlight;
        refreshAll();
      },
      true);
  lifetime_ += container_.listen(
      chatJumpProvider(chatId_),
      [this](const std::optional<JumpRequest>& request) {
        if (!request) return;
        // Never inside the listener: the request may come during a build.
        QTimer::singleShot(0, this, [this, request = *request] { jump(request); });
      },
      true);
}

MessageThreadView::~MessageThreadView() { lifetime_.end(); }

bool MessageThreadView::twoPane() const { return WidthClassContext::isTwoPane(*this); }

void MessageThreadView::showState(QWidget* widget) {
  if (placeholder_) {
    stack_->removeWidget(placeholder_);
    placeholder_->deleteLater();
  }
  placeholder_ = widget;
  if (widget) {
    stack_->addWidget(widget);
    stack_->setCurrentWidget(widget);
  } else {
    stack_->setCurrentWidget(list_);
  }
}

void MessageThreadView::render(const ChatThreadState& state) {
  state_ = state;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const ConversationTexts& words = texts.conversation();
  if (!state.loaded()) {
    if (!placeholder_ || placeholder_->objectName() != QLatin1String("chat.loading")) {
      auto* skeleton = new TlThreadSkeleton(words.loadingMessages(), twoPane());
      skeleton->setObjectName(QStringLiteral("chat.loading"));
      showState(skeleton);
    }
    return;
  }
  if (state.messages().isEmpty()) {
    list_->setKeys({});
    signatures_.clear();
    indexOf_.clear();
    if (state.failure()) {
      TlFullScreenStateParams params;
      params.icon = tlIcon("alert-triangle");
      params.title = words.messagesErrorTitle();
      params.body = words.openErrorBody();
      params.actions.push_back(
          TlStateAction{words.tryAgain(), [this] { container_.read(chatThreadProvider(chatId_).notifier())->reload(); },
                        TlButtonVariant::primary, QStringLiteral("chat.retry")});
      auto* error = new TlFullScreenState(params);
      error->setObjectName(QStringLiteral("chat.error"));
      showState(error);
    } else {
      auto* empty = new TlText(words.emptyThread(), TalvioTypography::body(), ColorRole::inkMuted);
      empty->setAlignment(Qt::AlignCenter);
      empty->setObjectName(QStringLiteral("chat.empty"));
      showState(empty);
    }
    return;
  }
  if (placeholder_) showState(nullptr);

  const QList<Message>& messages = state.messages();
  placeUnreadDivider();

  QStringList keys;
  keys.reserve(messages.size() + 1);
  indexOf_.clear();
  for (int i = 0; i < messages.size(); ++i) {
    const QString key = keyOf(messages[i]);
    indexOf_.insert(key, i);
    keys.append(key);
  }
  if (state.isLoadingEarlier()) keys.append(kLoadingOlder);
  list_->setKeys(keys);
  // After the index: a name already known arrives at once and refreshes every row.
  requestNames(messages);
  refreshAll();
  announceArrivals(messages);
  if (!state.reachedStart() && !state.isLoadingEarlier()) {
    QTimer::singleShot(0, this, [this] { maybeLoadEarlier(); });
  }
}

void MessageThreadView::placeUnreadDivider() {
  // Placed once, from the unread count the chat had when it opened.
  if (unreadPlaced_ || !openedUnread_ || !me_ || !state_.loaded() || state_.messages().isEmpty()) return;
  unreadPlaced_ = true;
  qint64 left = *openedUnread_;
  for (const Message& message : state_.messages()) {
    if (left <= 0) break;
    if (isOutgoing(message, me_) || message.content.isEventLine()) continue;
    unreadAnchor_ = message.clientId;
    --left;
  }
}

void MessageThreadView::refreshAll() {
  if (indexOf_.isEmpty()) return;
  // Rows whose inputs changed are built again; the rest stay as they are.
  QStringList changed;
  const std::size_t shared = sharedSignature();
  for (auto it = signatures_.begin(); it != signatures_.end();) {
    const auto found = indexOf_.constFind(it.key());
    if (found == indexOf_.cend()) {
      it = signatures_.erase(it);
      continue;
    }
    const std::size_t signature = signatureOf(found.value(), shared);
    if (*it != signature) {
      *it = signature;
      changed.append(it.key());
    }
    ++it;
  }
  if (!changed.isEmpty()) list_->updateKeys(changed);
}

std::size_t MessageThreadView::messageHash(int i) {
  if (hashedList_ != state_.sharedMessages()) {
    hashedList_ = state_.sharedMessages();
    hashes_.assign(size_t(hashedList_->size()), std::nullopt);
  }
  std::optional<std::size_t>& hash = hashes_[size_t(i)];
  if (!hash) hash = (*hashedList_)[i].hash();
  return *hash;
}

std::size_t MessageThreadView::sharedSignature() const {
  const std::size_t shared =
      hashCombine(qHash(me_.value_or(QString())), std::size_t(chat_ ? 1 + int(chat_->kind.is<GroupChatKind>()) : 0));
  return hashCombine(shared, std::size_t(twoPane()));
}

std::size_t MessageThreadView::signatureOf(int i, std::size_t shared) {
  const QList<Message>& messages = state_.messages();
  const Message& message = messages[i];
  std::size_t signature = hashCombine(shared, messageHash(i));
  signature = hashCombine(signature, i + 1 < messages.size() ? messageHash(i + 1) : 0);
  signature = hashCombine(signature, qHash(names_.value(message.senderId)));
  signature = hashCombine(signature, std::size_t(unreadAnchor_ == message.clientId));
  for (const QString& id : message.mentions) signature = hashCombine(signature, qHash(names_.value(id)));
  if (searchHighlight_) {
    signature = hashCombine(signature, qHash(searchHighlight_->query));
    signature = hashCombine(signature, std::size_t(message.id && searchHighlight_->focused == message.id));
  }
  if (callbacks_.actionsFor) {
    for (MessageAction action : callbacks_.actionsFor(message)) signature = hashCombine(signature, int(action) + 1);
  }
  return signature;
}

QWidget* MessageThreadView::buildRow(const QString& key) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  if (key == kLoadingOlder) {
    auto* pill = new TlLoadingPill(texts.conversation().loadingEarlier());
    pill->setObjectName(QStringLiteral("chat.loadingOlder"));
    pill->setContentsMargins(0, 0, 0, 8);
    return pill;
  }
  const auto found = indexOf_.constFind(key);
  if (found == indexOf_.cend()) return new QWidget;
  const int i = found.value();
  signatures_.insert(key, signatureOf(i, sharedSignature()));
  const QList<Message>& messages = state_.messages();
  const Message& message = messages[i];
  const Message* older = i + 1 < messages.size() ? &messages[i + 1] : nullptr;
  const bool newDay = !older || !isSameLocalDay(message.sentAt, older->sentAt);
  const bool event = message.content.isEventLine();
  const bool grouped = !newDay && older->senderId == message.senderId && !event && !older->content.isEventLine();

  MessageRowInputs in;
  in.message = message;
  in.currentUserId = me_;
  in.isGroup = chat_ && chat_->kind.is<GroupChatKind>();
  if (chat_) {
    if (const auto* direct = chat_->kind.as<DirectChatKind>()) in.peerId = direct->peerId;
  }
  in.showSender = !grouped;
  in.senderName = spokenSenderOf(message);
  if (newDay) in.dayLabel = formatThreadDay(message.sentAt, texts, Clock::current().now());
  in.gap = !older ? 0 : (grouped ? 8 : 16);
  in.unreadDividerAbove = unreadAnchor_ == message.clientId;
  in.highlightLevel = [tint = std::shared_ptr<const Tint>(tint_), id = message.clientId] {
    return tint->clientId == id ? tint->level : 0.0;
  };
  in.twoPane = twoPane();
  for (const QString& id : message.mentions) {
    const QString name = names_.value(id);
    if (!name.trimmed().isEmpty()) in.mentionNames.append({id, name});
  }
  in.onMenu = [this, message](const QPoint& at) {
    if (callbacks_.onMenu) callbacks_.onMenu(message, at);
  };
  in.onRetry = [this, message] { container_.read(chatThreadProvider(chatId_).notifier())->retry(message); };
  in.onDiscard = [this, message] {
    auto thread = container_.read(chatThreadProvider(chatId_).notifier());
    lifetime_.run(thread->discard(message), [](const Result<void>&) {});
  };
  if (callbacks_.actionsFor) in.actions = callbacks_.actionsFor(message);
  in.onMenuAnchored = [this, message] {
    if (callbacks_.onMenuAnchored) callbacks_.onMenuAnchored(message);
  };
  in.onAction = [this, message](MessageAction action) {
    if (callbacks_.onAction) callbacks_.onAction(message, action);
  };
  in.onReact = [this, message](const QString& emoji) {
    if (callbacks_.onReact) callbacks_.onReact(message, emoji);
  };
  in.onReactors = [this, message] {
    if (callbacks_.onReactors) callbacks_.onReactors(message);
  };
  if (searchHighlight_) {
    in.searchRanges = highlightsIn(message, searchHighlight_);
    in.searchFocused = message.id && searchHighlight_->focused == message.id;
  }
  in.onMention = callbacks_.onMention;
  in.onLink = callbacks_.onLink;
  in.onRefusedLink = callbacks_.onRefusedLink;
  in.onCallBack = callbacks_.onCallBack;
  in.container = &container_;
  return buildMessageRow(in, texts);
}

std::optional<QString> MessageThreadView::spokenSenderOf(const Message& message) const {
  if (names_.contains(message.senderId)) return names_.value(message.senderId);
  // In a direct chat everyone but the user is the peer: the spoken label names them too.
  if (chat_ && !isOutgoing(message, me_)) {
    if (const auto* direct = chat_->kind.as<DirectChatKind>()) {
      return displayPersonName(direct->peerName, AppLocalizations::ofOrEnglish(this));
    }
  }
  return std::nullopt;
}

void MessageThreadView::announceArrivals(const QList<Message>& messages) {
  const Message& newest = messages.front();
  const std::optional<QString> before = std::exchange(newestSeen_, newest.clientId);
  // The first drawing is the chat opening, not an arrival.
  if (!before || *before == newest.clientId) return;
  if (isOutgoing(newest, me_) || !isVisible()) return;
  for (const Message& message : messages) {
    if (message.clientId == *before) {
      if (message.sentAt > newest.sentAt) return;  // the old newest is still the newest in time
      break;
    }
  }
  MessageRowInputs in;
  in.message = newest;
  in.currentUserId = me_;
  in.isGroup = chat_ && chat_->kind.is<GroupChatKind>();
  in.senderName = spokenSenderOf(newest);
  announce(list_, messageSemanticLabel(in, AppLocalizations::ofOrEnglish(this)));
}

void MessageThreadView::requestNames(const QList<Message>& messages) {
  QSet<QString> wanted;
  const bool group = chat_ && chat_->kind.is<GroupChatKind>();
  for (const Message& message : messages) {
    if (group && !message.senderId.isEmpty()) wanted.insert(message.senderId);
    for (const QString& id : message.mentions) wanted.insert(id);
  }
  for (const QString& id : std::as_const(wanted)) {
    if (askedNames_.contains(id)) continue;
    askedNames_.insert(id);
    lifetime_ += container_.listen(
        chatPersonProvider(id),
        [this, id](const AsyncValue<std::optional<Person>>& value) {
          const auto* person = value.valueOrNull();
          if (!person || !*person) return;
          if (names_.value(id) == (*person)->name) return;
          names_.insert(id, (*person)->name);
          refreshAll();
        },
        true);
  }
}

void MessageThreadView::maybeLoadEarlier() {
  if (!state_.loaded() || state_.reachedStart() || state_.isLoadingEarlier() || state_.messages().isEmpty()) return;
  if (list_->scrollOffset() > loadEarlierDistance) return;
  auto thread = container_.read(chatThreadProvider(chatId_).notifier());
  lifetime_.run(thread->loadEarlier(), [] {});
}

void MessageThreadView::jump(JumpRequest request) {
  if (jumping_) {
    pendingJump_ = request;
    return;
  }
  jumping_ = true;
  lifetime_.run(runJump(request), [this, request] {
    container_.read(chatJumpProvider(chatId_).notifier())->done(request);
    jumping_ = false;
    if (auto next = std::exchange(pendingJump_, std::nullopt)) jump(*next);
  });
}

QCoro::Task<> MessageThreadView::runJump(JumpRequest request) {
  const LifetimeGuard alive = lifetime_.guard();
  // Waits, a bounded time, for the thread to be uncovered.
  for (int frame = 0; frame < 300 && !isVisible(); ++frame) {
    co_await delayFor(std::chrono::milliseconds(16));
    if (!alive) co_return;
  }
  auto thread = container_.read(chatThreadProvider(chatId_).notifier());
  auto loading = thread->loadUntil(request.id, request.seq);
  const JumpOutcome outcome = co_await std::move(loading);
  if (!alive) co_return;
  const ConversationTexts& words = AppLocalizations::ofOrEnglish(this).conversation();
  if (outcome == JumpOutcome::failed) {
    note(words.jumpFailed());
    co_return;
  }
  if (outcome == JumpOutcome::gone) {
    note(words.jumpGone());
    co_return;
  }
  std::optional<QString> clientId;
  for (const Message& message : state_.messages()) {
    if (message.id == request.id) clientId = message.clientId;
  }
  if (!clientId) co_return;
  list_->scrollToKey(kItem + *clientId);
  // Another row lit before loses its tint at once.
  if (tint_->clientId && tint_->clientId != clientId) {
    if (QWidget* row = list_->row(kItem + *tint_->clientId)) row->update();
    tint_->level = 0;
  }
  highlighted_ = clientId;
  tint_->clientId = clientId;
  fadeHighlight(1);
  lifetime_.after(std::chrono::milliseconds(highlightMs), [this, clientId] {
    if (highlighted_ != clientId) return;
    highlighted_.reset();
    fadeHighlight(0);
  });
}

void MessageThreadView::fadeHighlight(double to) {
  if (!tintFade_) {
    tintFade_ = new QVariantAnimation(this);
    tintFade_->setDuration(250);
    connect(tintFade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      tint_->level = value.toDouble();
      if (tint_->clientId) {
        if (QWidget* row = list_->row(kItem + *tint_->clientId)) row->update();
      }
    });
  }
  tintFade_->stop();
  if (TalvioMotion::reduced()) {
    tint_->level = to;
    if (tint_->clientId) {
      if (QWidget* row = list_->row(kItem + *tint_->clientId)) row->update();
    }
    return;
  }
  tintFade_->setStartValue(tint_->level);
  tintFade_->setEndValue(to);
  tintFade_->start();
}

void MessageThreadView::note(const QString& text) {
  if (auto* messenger = SnackBarMessenger::of(this)) {
    messenger->hideCurrentSnackBar();
    messenger->showSnackBar(SnackBar{text, std::chrono::milliseconds(4000), QString()});
  }
}

}  // namespace talvio
