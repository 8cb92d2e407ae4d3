/*
 * Shows the pins of one chat as a strip with two targets: the left part opens the pin on show, the
 * button on the right calls onOpenAll_. Pins arrive through a provider subscription that replaces
 * pins_ and calls render(), which sets both the visibility and the texts. A tap goes through
 * openShown(), which asks the chat's jump notifier to move the thread and then advances
 * shownIndex_. That counter survives changes of the list, so it is read through shownPosition().
 */
#include "features/messages/presentation/pinned/pinned_bar.h"

#include "core/di/di.h"
#include "core/theme/talvio_colors.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_tap_target.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/pinned_message_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/message_action_texts.h"
#include "shared/l10n/message_labels.h"

#include <QHBoxLayout>
#include <QPainter>

namespace talvio {

namespace {

// The left part of the bar: pin icon, label and preview on one line.
class PinnedBarOpen final : public TlTapTarget {
 public:
  PinnedBarOpen() { setMinimumHeight(44); }
  void setTexts(QString label, QString preview) {
    label_ = std::move(label);
    preview_ = std::move(preview);
    update();
  }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override {
    return AppLocalizations::ofOrEnglish(this).pinnedBarSemantics(label_, preview_);
  }
  QSize sizeHint() const override { return {200, 44}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto c = colors();
    paintHighlight(painter, rect());
    TalvioIcons::paint(painter, QRectF(12, (height() - 16) / 2.0, 16, 16), tlIcon("pin"), c.brand600, 16);
    const QFont bold = TalvioTypography::small().withWeight(600).font();
    const QFont plain = TalvioTypography::small().font();
    const QFontMetrics boldMetrics(bold);
    const int x = 36;
    // The trailing space is measured but not drawn; it forms the gap between label and preview.
    const int labelWidth = boldMetrics.horizontalAdvance(label_ + QLatin1Char(' '));
    painter.setFont(bold);
    painter.setPen(c.ink);
    painter.drawText(QRect(x, 0, labelWidth, height()), Qt::AlignVCenter, label_);
    painter.setFont(plain);
    painter.setPen(c.inkMuted);
    // What is left after the label and an 8 px right margin: at width 300 with a label of 80, 300
    // - 36 - 80 - 8 = 176. A narrow bar would give a negative number, hence the floor of 0.
    const int room = qMax(0, width() - x - labelWidth - 8);
    painter.drawText(QRect(x + labelWidth, 0, room, height()), Qt::AlignVCenter,
                     QFontMetrics(plain).elidedText(preview_.simplified(), Qt::ElideRight, room));
  }

 private:
  QString label_;
  QString preview_;
};

}  // namespace

PinnedBar::PinnedBar(ProviderContainer& container, QString chatId, std::function<void()> onOpenAll, QWidget* parent)
    : QWidget(parent), container_(container), chatId_(std::move(chatId)), onOpenAll_(std::move(onOpenAll)) {
  setObjectName(QStringLiteral("chat.pinnedBar"));
  auto* row = new QHBoxLayout(this);
  // The bottom margin of 1 keeps the children off the last pixel row, where paintEvent() draws the
  // border.
  row->setContentsMargins(0, 0, 8, 1);
  row->setSpacing(8);
  auto* open = new PinnedBarOpen;
  open->setKey(QStringLiteral("chat.pinnedBar.open"));
  open->setOnTap([this] { openShown(); });
  open_ = open;
  row->addWidget(open, 1);
  auto* all = new TlButton(
      AppLocalizations::ofOrEnglish(this).messageActions().allPinned(),
      [this] {
        if (onOpenAll_) onOpenAll_();
      },
      TlButtonVariant::plain, TlButtonSize::medium);
  all->setIcon(tlIcon("list"));
  all->setKey(QStringLiteral("chat.pinnedBar.all"));
  row->addWidget(all);
  setVisible(false);
  lifetime_ += container_.listen(
      pinnedMessagesProvider(chatId_),
      [this](const AsyncValue<QList<PinnedMessage>>& value) {
        // While the value carries no list, the pins received earlier stay on show.
        const auto* pins = value.valueOrNull();
        if (!pins) return;
        pins_ = *pins;
        render();
      },
      true);
}

// The callbacks capture this, so the subscription ends before any member goes away.
PinnedBar::~PinnedBar() { lifetime_.end(); }

// The list can shrink while the counter stays: counter 4 with 3 pins left gives 4 % 3 = 1. Adding
// n before the second modulo would bring a negative counter into range too. The early return
// avoids a modulo by zero.
int PinnedBar::shownPosition() const {
  if (pins_.isEmpty()) return 0;
  const int n = int(pins_.size());
  return ((shownIndex_ % n) + n) % n;
}

QString PinnedBar::label() const {
  if (pins_.size() == 1) return AppLocalizations::ofOrEnglish(this).messageActions().pinnedOne();
  return AppLocalizations::ofOrEnglish(this).pinnedBarLabelOf(shownPosition() + 1, int(pins_.size()));
}

QString PinnedBar::preview() const {
  if (pins_.isEmpty()) return {};
  return messagePreviewText(pins_[shownPosition()].message.content, AppLocalizations::ofOrEnglish(this));
}

// The cast holds because the constructor stores a PinnedBarOpen in open_.
void PinnedBar::render() {
  setVisible(!pins_.isEmpty());
  static_cast<PinnedBarOpen*>(open_)->setTexts(label(), preview());
  update();
}

void PinnedBar::openShown() {
  if (pins_.isEmpty()) return;
  const Message& message = pins_[shownPosition()].message;
  // A message without an id can't be jumped to, yet the bar still moves on, so such a pin doesn't
  // block the ones after it.
  if (message.id) container_.read(chatJumpProvider(chatId_).notifier())->jumpTo(*message.id, message.seq);
  // Counting from the position, not the raw counter, brings the counter back into range: with 3
  // pins, position 2 leads to 0.
  shownIndex_ = (shownPosition() + 1) % int(pins_.size());
  render();
}

void PinnedBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto c = TalvioColorsContext::colors(this);
  painter.fillRect(rect(), c.surface);
  painter.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

}  // namespace talvio
