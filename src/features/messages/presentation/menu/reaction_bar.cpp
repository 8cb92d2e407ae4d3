/*
 * Draws the quick reactions as a pill of round buttons and moves the keyboard focus among them.
 * The bar makes one button per entry of quickReactions(), each reporting its emoji to the shared
 * callback, and marks the one that equals the user's own reaction. Focus sits on the buttons, not
 * on the bar: a key they leave unhandled reaches the bar, which looks up the focused button and
 * picks the next from there.
 */
#include "features/messages/presentation/menu/reaction_bar.h"

#include "core/theme/talvio_colors.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_menu_card.h"
#include "features/messages/application/message_actions.h"
#include "l10n/app_localizations.h"
#include "l10n/message_action_texts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace talvio {

ReactionButton::ReactionButton(QString emoji, QString label, bool selected, std::function<void()> onTap,
                               QWidget* parent)
    : TlTapTarget(parent), emoji_(std::move(emoji)), label_(std::move(label)), selected_(selected) {
  setFixedSize(44, 44);
  setOnTap(std::move(onTap));
}

// Checkable even while unselected, so that assistive technology can present a reaction that is not
// chosen as one that could be.
QAccessible::State ReactionButton::accessibleState() const {
  QAccessible::State state = TlTapTarget::accessibleState();
  state.checkable = true;
  state.checked = selected_;
  return state;
}

void ReactionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = colors();
  const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (selected_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.brand100);
    painter.drawEllipse(circle);
  } else {
    paintHighlight(painter, circle, circle.width() / 2);
  }
  QFont font = painter.font();
  font.setPixelSize(24);
  painter.setFont(font);
  painter.setPen(c.ink);
  painter.drawText(rect(), Qt::AlignCenter, emoji_);
}

ReactionBar::ReactionBar(std::optional<QString> mine, std::function<void(const QString&)> onChosen, bool border,
                         QWidget* parent)
    : KitContainer(parent), border_(border) {
  setAccessibleName(AppLocalizations::ofOrEnglish(this).messageActions().react());
  setAccessibleRole(QAccessible::Grouping);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(2);
  for (const QuickReactionInfo& info : quickReactions()) {
    auto* button = new ReactionButton(info.emoji, quickReactionLabel(info.value, AppLocalizations::ofOrEnglish(this)),
                                      mine == info.emoji, [onChosen, emoji = info.emoji] {
                                        if (onChosen) onChosen(emoji);
                                      });
    button->setKey(QStringLiteral("messageMenu.react.") + info.name);
    row->addWidget(button);
    buttons_.append(button);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Null only for a bar without buttons. MessageMenuPage::lines() leaves such a bar out, so Up and
// Down do not land on it.
ReactionButton* ReactionBar::entry() const {
  for (ReactionButton* button : buttons_) {
    if (button->selected()) return button;
  }
  return buttons_.isEmpty() ? nullptr : buttons_.front();
}

void ReactionBar::keyPressEvent(QKeyEvent* event) {
  const qsizetype n = buttons_.size();
  const qsizetype at = buttons_.indexOf(qobject_cast<ReactionButton*>(QApplication::focusWidget()));
  if (n == 0 || at < 0 || event->modifiers() != Qt::NoModifier) {
    KitContainer::keyPressEvent(event);
    return;
  }
  // The bar reads in the layout's direction.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  qsizetype to = -1;
  switch (event->key()) {
    case Qt::Key_Right:
      // With n = 6, Right from index 5 wraps to 0. In a right-to-left layout it gives (5 + 5) % 6
      // = 4, since indexes fall towards the right there.
      to = (at + (rtl ? n - 1 : 1)) % n;
      break;
    case Qt::Key_Left:
      to = (at + (rtl ? 1 : n - 1)) % n;
      break;
    case Qt::Key_Home:
      to = 0;
      break;
    case Qt::Key_End:
      to = n - 1;
      break;
    default:
      KitContainer::keyPressEvent(event);
      return;
  }
  // The reason follows the indexes, not the key: going round from the last button to the first
  // counts as backward.
  buttons_[to]->setFocus(to > at ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  event->accept();
}

void ReactionBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = TalvioColorsContext::colors(this);
  // Half a pixel in on each side keeps the 1 px border, which is centred on the outline, within
  // the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = box.height() / 2;
  TlMenuCard::paintShadow(painter, box, this);
  painter.setBrush(c.surfaceRaised);
  painter.setPen(border_ ? QPen(c.border, 1) : Qt::NoPen);
  painter.drawRoundedRect(box, radius, radius);
}

}  // namespace talvio
