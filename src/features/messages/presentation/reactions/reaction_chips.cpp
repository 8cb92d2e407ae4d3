/*
 * Draws a message's reactions as a wrapping row of pills, one per emoji with its count. A tap on a
 * chip passes its emoji to onToggle, while a long press runs a callback shared by the whole row.
 * Each chip tells the two apart with a single-shot timer started on press and the held_ flag,
 * which its release handler checks. The row has no layout object: measuring and placing both go
 * through wrapWidgets() with the same gaps and alignment, so they have to be changed together.
 */
#include "features/messages/presentation/reactions/reaction_chips.h"

#include "core/theme/talvio_typography.h"
#include "core/widgets/wrap_layout.h"
#include "features/messages/application/message_actions.h"
#include "l10n/app_localizations.h"
#include "l10n/message_action_texts.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace talvio {

namespace {

constexpr int kChipHeight = 28;
constexpr int kChipGap = 4;

QString chipCountText(qint64 count) { return QString::number(count); }

}  // namespace

ReactionChip::ReactionChip(MessageReaction reaction, bool twoPane, std::function<void()> onTap,
                           std::function<void()> onLongPress, QWidget* parent)
    : TlTapTarget(parent), reaction_(std::move(reaction)), twoPane_(twoPane), onLongPress_(std::move(onLongPress)) {
  setOnTap(std::move(onTap));
  hold_.setSingleShot(true);
  hold_.setInterval(longPressMs);
  // Fires while the button is still down. held_ is set before the callback, so the release that
  // follows is already known to belong to a long press.
  connect(&hold_, &QTimer::timeout, this, [this] {
    held_ = true;
    if (onLongPress_) onLongPress_();
  });
  // Built from reaction_ and twoPane_, so it has to come after both are set.
  setAccessibleDescription(accessibleDescription());
}

// The width follows the offsets used in paintEvent(): 10 before the emoji, 4 between emoji and
// count, 10 after. An emoji 18 wide and a count 8 wide give 10 + 18 + 4 + 8 + 10 = 50. Outside
// two-pane mode the chip is 44 high to give a larger touch area, though the pill drawn in it stays
// at 28.
QSize ReactionChip::sizeHint() const {
  QFont emoji = font();
  emoji.setPixelSize(15);
  const int width = 10 + QFontMetrics(emoji).horizontalAdvance(reaction_.emoji) + 4 +
                    QFontMetrics(TalvioTypography::small().withWeight(600).font())
                        .horizontalAdvance(chipCountText(reaction_.count)) +
                    10;
  return {width, twoPane_ ? kChipHeight : 44};
}

// The count includes the user's own reaction, so a count of 1 that is mine needs no number and
// gets its own wording.
QString ReactionChip::accessibleLabel() const {
  const MessageActionTexts& words = AppLocalizations::ofOrEnglish(this).messageActions();
  QString count;
  if (reaction_.mine) {
    count = reaction_.count == 1 ? words.yourReaction() : words.reactionsIncludingYours(reaction_.count);
  } else {
    count = words.reactionCount(reaction_.count);
  }
  return reaction_.emoji + QStringLiteral(", ") + count;
}

QString ReactionChip::accessibleDescription() const {
  const MessageActionTexts& words = AppLocalizations::ofOrEnglish(this).messageActions();
  return reaction_.mine ? words.tapToRemove(twoPane_) : words.reactWith(reaction_.emoji);
}

// Exposes the chip as a toggle: checked means the user has reacted with this emoji.
QAccessible::State ReactionChip::accessibleState() const {
  QAccessible::State state = TlTapTarget::accessibleState();
  state.checkable = true;
  state.checked = reaction_.mine;
  return state;
}

QStringList ReactionChip::accessibleCustomActions() const {
  return {AppLocalizations::ofOrEnglish(this).messageActions().seeWhoReacted()};
}

// Gives assistive tools the long press without holding. The action is recognised by the same
// localized text that accessibleCustomActions() offers; another name, or a chip without a handler,
// returns false.
bool ReactionChip::runAccessibleCustomAction(const QString& name) {
  if (name != AppLocalizations::ofOrEnglish(this).messageActions().seeWhoReacted() || !onLongPress_) return false;
  onLongPress_();
  return true;
}

void ReactionChip::mousePressEvent(QMouseEvent* event) {
  // Cleared on every press so that a flag left over from an earlier gesture can't swallow this
  // one's tap.
  held_ = false;
  if (event->button() == Qt::LeftButton) hold_.start();
  TlTapTarget::mousePressEvent(event);
}

void ReactionChip::mouseReleaseEvent(QMouseEvent* event) {
  // Stopping the timer first keeps a short press from turning into a long press after the button
  // is up.
  hold_.stop();
  if (held_) {
    // The long press was the gesture; no tap follows it.
    held_ = false;
    event->accept();
    return;
  }
  TlTapTarget::mouseReleaseEvent(event);
}

void ReactionChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = colors();
  // Centres the pill in the taller touch area: at height 44 it starts at (44 - 28) / 2 = 8. The
  // half-pixel inset keeps the 1 px outline inside the widget and on whole pixels, leaving a box
  // 27 high with a radius of 13.5.
  const QRectF box = QRectF(0, (height() - kChipHeight) / 2.0, width(), kChipHeight).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = box.height() / 2;
  QColor fill = reaction_.mine ? c.brand100 : c.surface;
  painter.setBrush(fill);
  painter.setPen(QPen(reaction_.mine ? c.brand600 : c.border, 1));
  painter.drawRoundedRect(box, radius, radius);
  // Comes after the fill, which would otherwise cover it, and before the text, which stays on top.
  paintHighlight(painter, box, radius);
  QFont emoji = painter.font();
  emoji.setPixelSize(15);
  painter.setFont(emoji);
  painter.setPen(c.ink);
  const int emojiWidth = QFontMetrics(emoji).horizontalAdvance(reaction_.emoji);
  painter.drawText(QRectF(box.left() + 10, box.top(), emojiWidth, box.height()), Qt::AlignVCenter, reaction_.emoji);
  painter.setFont(TalvioTypography::small().withWeight(600).tabular().font());
  painter.drawText(QRectF(box.left() + 14 + emojiWidth, box.top(), box.width(), box.height()), Qt::AlignVCenter,
                   chipCountText(reaction_.count));
}

ReactionChips::ReactionChips(const Message& message, bool outgoing, bool twoPane,
                             std::function<void(const QString&)> onToggle, std::function<void()> onLongPress,
                             QWidget* parent)
    : QWidget(parent), outgoing_(outgoing) {
  for (const MessageReaction& reaction : reactionCounts(message)) {
    auto* chip = new ReactionChip(
        reaction, twoPane,
        [onToggle, emoji = reaction.emoji] {
          if (onToggle) onToggle(emoji);
        },
        onLongPress, this);
    chip->setKey(QStringLiteral("chat.message.") + message.clientId + QStringLiteral(".reaction.") + reaction.emoji);
    chips_.append(chip);
  }
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// A message without reactions takes no height.
int ReactionChips::heightForWidth(int width) const {
  if (chips_.isEmpty()) return 0;
  std::vector<QWidget*> widgets(chips_.begin(), chips_.end());
  return wrapWidgets(widgets, QRect(0, 0, width, 10000), kChipGap, kChipGap,
                     outgoing_ ? Qt::AlignRight : Qt::AlignLeft, false);
}

// Asks for the width of all chips side by side. A gap is added after each one, the last included:
// chips of 50 and 46 give 50 + 4 + 46 + 4 = 104. With no chips the sum is 0, and qMax keeps the
// width passed on at 1 or more.
QSize ReactionChips::sizeHint() const {
  int width = 0;
  for (auto* chip : chips_) width += chip->sizeHint().width() + kChipGap;
  return {width, heightForWidth(qMax(width, 1))};
}

// Places the chips by the real width, so they wrap again whenever the row is resized. Outgoing
// messages align them to the right, others to the left.
void ReactionChips::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  std::vector<QWidget*> widgets(chips_.begin(), chips_.end());
  wrapWidgets(widgets, rect(), kChipGap, kChipGap, outgoing_ ? Qt::AlignRight : Qt::AlignLeft);
}

}  // namespace talvio
