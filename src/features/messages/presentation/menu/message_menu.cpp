/*
 * Builds the page of an open message menu, places it and turns its outcome into a typed choice.
 * The two show functions fill the parameters, open the page on a modal route and wait for the
 * route's result; choosing an action or a reaction, or pressing outside the column, closes that
 * route through finish(). The result travels as a QVariant holding a pair of kind and value, which
 * choiceOf() unpacks. A pointer position in the parameters selects the compact context form;
 * without it the page is the full menu.
 */
#include "features/messages/presentation/menu/message_menu.h"

#include "core/widgets/kit_container.h"
#include "core/widgets/tl_context_menu.h"
#include "core/widgets/tl_menu_card.h"
#include "core/widgets/tl_scroll.h"
#include "features/messages/presentation/menu/menu_message.h"
#include "features/messages/presentation/menu/reaction_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"
#include "l10n/message_action_texts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace talvio {

namespace {

constexpr int kMessageMenuWidth = 232;
constexpr int kMessageMenuEdge = 12;

// The kinds that lead the pair given to finish(). choiceOf() compares against the same strings, so
// both ends must change together.
const QString kMenuAction = QStringLiteral("action");
const QString kMenuReaction = QStringLiteral("reaction");

}  // namespace

std::vector<TlMenuItem> messageMenuItems(const QList<MessageAction>& actions, const AppLocalizations& texts) {
  std::vector<TlMenuItem> items;
  for (MessageAction action : actions) {
    // The action is stored as its integer, the form that choiceOf() casts back to MessageAction.
    items.push_back(TlMenuItem{QVariant(int(action)), messageActionIcon(action), messageActionLabel(action, texts),
                               messageActionKey(action), isDestructive(action)});
  }
  return items;
}

// Anything but a two-element list with a known kind gives no choice. The invalid QVariant sent by
// a press outside converts to an empty list, so a dismissal ends here as well.
std::optional<MessageMenuChoice> MessageMenuPage::choiceOf(const QVariant& value) {
  const QVariantList pair = value.toList();
  if (pair.size() != 2) return std::nullopt;
  if (pair[0].toString() == kMenuAction) return MessageMenuAction{MessageAction(pair[1].toInt())};
  if (pair[0].toString() == kMenuReaction) return MessageMenuReaction{pair[1].toString()};
  return std::nullopt;
}

MessageMenuPage::MessageMenuPage(Params params, QWidget* parent) : TlRouteContent(parent), params_(std::move(params)) {
  const bool context = params_.globalPosition.has_value();
  // One menu for assistive technology: the reactions and the actions are its items.
  auto* menu = new KitContainer(this);
  menu->setAccessibleRole(QAccessible::PopupMenu);
  menu->setAccessibleName(AppLocalizations::ofOrEnglish(this).messageActions().messageActions());
  column_ = menu;
  column_->setObjectName(context ? QStringLiteral("messageMenu.context") : QStringLiteral("messageMenu"));
  auto* layout = new QVBoxLayout(column_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // alignEnd counts only in the full menu.
  const Qt::Alignment side = context || !params_.alignEnd ? Qt::AlignLeft : Qt::AlignRight;
  if (!params_.actions.isEmpty()) {
    card_ = new TlMenuCard(
        messageMenuItems(params_.actions, AppLocalizations::ofOrEnglish(this)),
        [this](const QVariant& value) {
          finish(QVariantList{kMenuAction, value});
        },
        kMessageMenuWidth, context);
    card_->setAccessibleRole(QAccessible::Grouping);
    card_->setItemRole(QAccessible::MenuItem);
  }
  if (params_.canReact) {
    bar_ = new ReactionBar(
        params_.mine, [this](const QString& emoji) { finish(QVariantList{kMenuReaction, emoji}); }, context);
  }
  // The context menu puts the reactions first; the full menu the actions. The
  // keyboard starts on the first action either way: the card comes first in
  // the focus order, and Shift+Tab goes on to the reactions.
  if (context) {
    // Setting the parent here, ahead of addWidget() for the bar, is what gives the card its
    // earlier place in the focus chain; the visual order comes from the layout calls alone.
    if (card_) card_->setParent(column_);
    if (bar_) layout->addWidget(bar_, 0, side);
    if (bar_ && card_) layout->addSpacing(8);
    if (card_) layout->addWidget(card_, 0, side);
  } else {
    if (card_) layout->addWidget(card_, 0, side);
    if (bar_ && card_) layout->addSpacing(8);
    if (bar_) layout->addWidget(bar_, 0, side);
    if (params_.preview) {
      preview_ = new MenuMessage(params_.preview);
      layout->addSpacing(8);
      // Stretch 1 hands the preview the height that the actions and the reactions leave over;
      // MenuMessage cuts its own top when that is too little.
      layout->addWidget(preview_, 1);
    }
  }

  // Up and Down go from item to item through the whole menu, the reactions
  // counting as one line of it (Left and Right move along that line).
  if (bar_) {
    for (ReactionButton* button : bar_->buttons()) button->installEventFilter(this);
  }
  if (card_) {
    // After the card's own filter, so this one sees the keys first.
    for (TlMenuRow* row : card_->rows()) row->installEventFilter(this);
  }
}

// Follows the visual order, which differs between the two forms: reactions first in the context
// menu, last in the full one. eventFilter() steps through this list, so it has to match the layout
// made in the constructor.
QList<QWidget*> MessageMenuPage::lines() const {
  QList<QWidget*> lines;
  if (card_) {
    for (TlMenuRow* row : card_->rows()) lines.append(row);
  }
  if (bar_ && !bar_->buttons().isEmpty()) {
    if (params_.globalPosition) {
      lines.prepend(bar_);
    } else {
      lines.append(bar_);
    }
  }
  return lines;
}

bool MessageMenuPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return TlRouteContent::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  if ((key->key() != Qt::Key_Down && key->key() != Qt::Key_Up) || key->modifiers() != Qt::NoModifier) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  const QList<QWidget*> all = lines();
  qsizetype at = all.indexOf(widget);
  // A reaction button is not in the list itself, so its key press is counted from the bar that
  // holds it.
  if (at < 0 && bar_ && bar_->isAncestorOf(widget)) at = all.indexOf(bar_);
  if (at < 0 || all.isEmpty()) return false;
  const bool down = key->key() == Qt::Key_Down;
  const qsizetype n = all.size();
  // Wraps at both ends: with n = 5, Down from 4 gives (4 + 1) % 5 = 0 and Up from 0 gives (0 + 4)
  // % 5 = 4.
  QWidget* to = all[(at + (down ? 1 : n - 1)) % n];
  if (to == bar_) to = bar_->entry();
  if (to) {
    to->setFocus(down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (card_ && card_->isAncestorOf(to)) card_->scrollView()->ensureWidgetVisible(to, 0, 0);
  }
  return true;
}

void MessageMenuPage::finish(const QVariant& value) {
  // The value becomes the route's result, on which the show functions wait; an invalid one stands
  // for a dismissal.
  if (auto* route = TlModalRoute::of(this)) route->close(value);
}

void MessageMenuPage::resizeEvent(QResizeEvent* event) {
  TlRouteContent::resizeEvent(event);
  place();
}

void MessageMenuPage::place() {
  const QSize room = size();
  if (params_.globalPosition) {
    const QSize limit = atPointerRoom(room);
    QSize wanted = column_->sizeHint().boundedTo(limit);
    const QPoint pointer = mapFromGlobal(*params_.globalPosition);
    column_->setGeometry(QRect(placeAtPointer(pointer, wanted, room), wanted));
    return;
  }
  const int width = room.width() - 2 * kMessageMenuEdge;
  const int bottom = room.height() - params_.bottomInset - kMessageMenuEdge;
  const int top = kMessageMenuEdge;
  // With a preview the column takes all the height between the edges, so that the preview gets the
  // slack; otherwise it shrinks to its size hint and sits at the bottom. In a room 800 high with
  // an inset of 69, bottom is 719 and the tallest column is 707.
  int height = qMax(0, bottom - top);
  if (!preview_) height = qMin(height, column_->sizeHint().height());
  column_->setGeometry(kMessageMenuEdge, bottom - height, qMax(0, width), height);
}

void MessageMenuPage::mousePressEvent(QMouseEvent* event) {
  // The page fills the whole window, so presses beside the menu arrive here.
  if (!column_->geometry().contains(event->position().toPoint())) {
    finish(QVariant());
    event->accept();
    return;
  }
  TlRouteContent::mousePressEvent(event);
}

QCoro::Task<std::optional<MessageMenuChoice>> showMessageMenu(QWidget* opener, QList<MessageAction> actions,
                                                              QWidget* preview, bool canReact,
                                                              std::optional<QString> mine, bool alignEnd,
                                                              int bottomInset) {
  MessageMenuPage::Params params;
  params.actions = std::move(actions);
  params.preview = preview;
  params.canReact = canReact;
  params.mine = std::move(mine);
  params.alignEnd = alignEnd;
  params.bottomInset = bottomInset;
  auto* page = new MessageMenuPage(std::move(params));
  auto* route = TlModalRoute::open(opener, page, AppLocalizations::ofOrEnglish(opener).messageActions().cancel());
  auto task = route->result();
  // Only the result is used after the wait; opener and page are not touched again, as they may not
  // outlast the menu.
  const QVariant result = co_await std::move(task);
  const std::optional<MessageMenuChoice> choice = MessageMenuPage::choiceOf(result);
  co_return choice;
}

// Setting globalPosition is what makes the page the compact form. preview, alignEnd and
// bottomInset keep their defaults because the page does not use them then.
QCoro::Task<std::optional<MessageMenuChoice>> showMessageContextMenu(QWidget* opener, QList<MessageAction> actions,
                                                                     bool canReact, std::optional<QString> mine,
                                                                     QPoint globalPosition) {
  MessageMenuPage::Params params;
  params.actions = std::move(actions);
  params.canReact = canReact;
  params.mine = std::move(mine);
  params.globalPosition = globalPosition;
  auto* page = new MessageMenuPage(std::move(params));
  auto* route = TlModalRoute::open(opener, page, AppLocalizations::ofOrEnglish(opener).kit().dismiss());
  auto task = route->result();
  const QVariant result = co_await std::move(task);
  const std::optional<MessageMenuChoice> choice = MessageMenuPage::choiceOf(result);
  co_return choice;
}

}  // namespace talvio
