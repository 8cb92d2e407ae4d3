/*
 * Shows one chat as a focusable row and offers its commands by swipe, context menu, keyboard and
 * screen reader. setEntry, setSelected and setTwoPane store their value and call rebuild, which
 * replaces the inner item instead of updating it. The swipe container and its frame stay in place
 * across rebuilds, so only the item and the actions change. Each way of choosing a command ends in
 * run, which acts on the entry held at that moment.
 */
#include "features/chats/presentation/chat_list/chat_list_row.h"

#include "core/di/provider_container.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/backend_capabilities.h"
#include "core/utils/clock.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_chat_list_item.h"
#include "core/widgets/tl_context_menu.h"
#include "core/widgets/tl_menu_card.h"
#include "features/chats/presentation/chat_list/chat_list_labels.h"
#include "l10n/app_localizations.h"

#include <QAccessibleActionInterface>
#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

namespace talvio {

namespace {

ColorRole backgroundOf(ChatRowCommand command) {
  switch (command) {
    case ChatRowCommand::pin:
      return ColorRole::brand100;
    case ChatRowCommand::mute:
      return ColorRole::surfaceSunken;
    case ChatRowCommand::read:
      break;
  }
  return ColorRole::brand600;
}

ColorRole foregroundOf(ChatRowCommand command) {
  switch (command) {
    case ChatRowCommand::pin:
      return ColorRole::brand700;
    case ChatRowCommand::mute:
      return ColorRole::ink;
    case ChatRowCommand::read:
      break;
  }
  return ColorRole::onBrand;
}

bool uses24HourClock() {
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  // Looks for the AM/PM marker in the system's short time format: "h:mm AP" means a 12-hour clock,
  // "HH:mm" a 24-hour one. The system decides this even when the app's texts use another locale.
  return !format.contains(QLatin1String("AP"), Qt::CaseInsensitive);
}

}  // namespace

ChatListRow::ChatListRow(ProviderContainer& container, QString chatId, std::shared_ptr<OpenRowHolder> holder,
                         std::function<void()> onOpen, bool twoPane, QWidget* parent)
    : KitWidget(parent),
      container_(container),
      chatId_(std::move(chatId)),
      holder_(std::move(holder)),
      onOpen_(std::move(onOpen)),
      twoPane_(twoPane) {
  setObjectName(QStringLiteral("chatList.row.") + chatId_);
  setFocusPolicy(Qt::StrongFocus);
  ring_ = new FocusRing(this, {0, true, 2, true});
  frame_ = new QWidget;
  frame_->setLayout(new QVBoxLayout);
  frame_->layout()->setContentsMargins(0, 0, 0, 0);
  swipe_ = new ChatListSwipeable(chatId_, frame_, holder_, this);
  // Swiping works in one pane only; in two panes the same commands remain in the menu.
  swipe_->setEnabledSwipe(!twoPane_);
}

// Without an entry the row asks for no height.
QSize ChatListRow::sizeHint() const { return {360, entry_ ? (twoPane_ ? 64 : 72) : 0}; }

void ChatListRow::resizeEvent(QResizeEvent*) { swipe_->setGeometry(rect()); }

void ChatListRow::setEntry(std::optional<ChatListEntry> entry) {
  // An equal entry still goes through when there is no item yet, so a first call is not skipped.
  if (entry == entry_ && item_) return;
  entry_ = std::move(entry);
  rebuild();
}

void ChatListRow::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  rebuild();
}

void ChatListRow::setTwoPane(bool twoPane) {
  if (twoPane == twoPane_) return;
  twoPane_ = twoPane;
  swipe_->setEnabledSwipe(!twoPane_);
  rebuild();
}

// Worked out on each call, so a menu follows the capabilities as they are when it opens, while the
// swipe actions are those of the last rebuild.
QList<ChatRowCommand> ChatListRow::commands() const {
  if (!entry_) return {};
  return chatRowCommandsFor(*entry_, container_.read(backendCapabilitiesProvider));
}

void ChatListRow::run(ChatRowCommand command) {
  if (entry_) runChatRowCommand(this, container_, *entry_, command);
}

void ChatListRow::rebuild() {
  // The rebuild may have been started by one of the old item's own callbacks, such as its tap.
  // Deleting it later keeps that callback's object alive until it returns.
  if (item_) item_->deleteLater();
  item_ = nullptr;
  // Swipe actions from an earlier rebuild may remain here, but run does nothing without an entry.
  if (!entry_) {
    updateGeometry();
    return;
  }
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const ChatListEntry& entry = *entry_;
  TlChatListItemConfig config;
  config.title = entry.title;
  config.isGroup = entry.isGroup;
  config.online = entry.peerOnline;
  // A chat without a last activity leaves the time blank.
  if (entry.lastAt) {
    config.time = chatListTimeLabel(*entry.lastAt, texts.localeName(), Clock::current().now(), uses24HourClock());
  }
  config.tick = tickOf(entry);
  config.preview = chatListPreview(entry, texts);
  config.unreadCount = static_cast<int>(entry.unreadCount);
  config.muted = entry.isMuted;
  config.pinned = entry.isPinned;
  config.selected = selected_;
  config.dense = twoPane_;
  // Closes any open swipe row first, then opens the chat.
  config.onTap = [this] {
    if (holder_) holder_->set(std::nullopt);
    if (onOpen_) onOpen_();
  };
  config.onContextMenu = [this](QPoint at) { openMenuAt(at); };
  const QList<ChatRowCommand> offered = commands();
  std::vector<ChatSwipeAction> actions;
  for (ChatRowCommand command : offered) {
    // The menu label is the key by which assistive tools call the command, so two commands offered
    // together must not share one. The callback captures the command but not the entry.
    config.semanticActions[menuLabel(command, entry, texts)] = [this, command] { run(command); };
    actions.push_back(ChatSwipeAction{QStringLiteral("chatList.swipe.%1.%2").arg(nameOf(command), chatId_),
                                      iconFor(command, entry), swipeLabel(command, entry, texts), backgroundOf(command),
                                      foregroundOf(command), [this, command] { run(command); }});
  }
  item_ = new TlChatListItem(config);
  // The row takes the focus and speaks for the item: one stop per chat.
  item_->setFocusPolicy(Qt::NoFocus);
  frame_->layout()->addWidget(item_);
  // The item is new after each rebuild, so the swipe container must be told again whose drags to
  // follow.
  swipe_->trackDrags(item_);
  swipe_->setActions(std::move(actions));
  updateGeometry();
  // Screen readers keep the row's name: tell them it changed (a new last message).
  notifyAccessibleChange();
}

QString ChatListRow::accessibleLabel() const { return item_ ? item_->accessibleLabel() : QString(); }

// The row holds the focus, but what it reports comes from the item; with no item it falls back to
// the plain widget state.
QAccessible::State ChatListRow::accessibleState() const {
  return item_ ? item_->accessibleState() : KitWidget::accessibleState();
}

bool ChatListRow::accessiblePress() { return item_ && item_->accessiblePress(); }

QStringList ChatListRow::accessibleCustomActions() const {
  // The menu action is listed first and handled by the row itself; the other names belong to the
  // item and go back to it in runAccessibleCustomAction.
  QStringList names{QAccessibleActionInterface::showMenuAction()};
  if (item_) names << item_->accessibleCustomActions();
  return names;
}

bool ChatListRow::runAccessibleCustomAction(const QString& name) {
  if (name == QAccessibleActionInterface::showMenuAction()) {
    openMenuAt(QPoint(keyboardMenuOffset, keyboardMenuOffset), true);
    return true;
  }
  return item_ && item_->runAccessibleCustomAction(name);
}

// The position is in the row's own coordinates and is mapped to the screen when the menu is shown.
// With fromKeyboard the focus also moves into the menu.
void ChatListRow::openMenuAt(QPoint position, bool fromKeyboard) {
  if (!entry_) return;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  std::vector<TlMenuItem> items;
  for (ChatRowCommand command : commands()) {
    // The command travels through the menu as an int in a QVariant and is cast back when the pick
    // arrives.
    items.push_back(TlMenuItem{QVariant(static_cast<int>(command)), iconFor(command, *entry_),
                               menuLabel(command, *entry_, texts), QStringLiteral("chatList.menu.") + nameOf(command)});
  }
  if (fromKeyboard) {
    // On the next turn the menu is up: its first item takes the focus.
    QTimer::singleShot(0, this, [this] {
      // The page is looked up again on that later turn, since the menu may be gone by then; if so,
      // the focus stays where it is.
      if (auto* page = window()->findChild<TlContextMenuPage*>()) {
        if (!page->card()->rows().empty()) page->card()->rows().front()->setFocus(Qt::TabFocusReason);
      }
    });
  }
  auto menu = showTlContextMenu(this, mapToGlobal(position), std::move(items), std::nullopt, 232);
  // The pick arrives later, by which time the entry may have changed: run uses the newer one, or
  // does nothing if the chat has gone. Closing the menu without a choice gives no value.
  lifetime_.run(std::move(menu), [this](const std::optional<QVariant>& picked) {
    if (picked) run(static_cast<ChatRowCommand>(picked->toInt()));
  });
}

void ChatListRow::keyPressEvent(QKeyEvent* event) {
  // Shift+F10 counts as the menu key too, for keyboards that lack one.
  const bool menuKey =
      event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers().testFlag(Qt::ShiftModifier));
  if (menuKey) {
    openMenuAt(QPoint(keyboardMenuOffset, keyboardMenuOffset), true);
    return;
  }
  // Return, keypad Enter and Space act as a tap on the item. Without an item the key goes on to
  // the base class, as other keys do.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && item_ &&
      item_->config().onTap) {
    item_->config().onTap();
    return;
  }
  KitWidget::keyPressEvent(event);
}

}  // namespace talvio
