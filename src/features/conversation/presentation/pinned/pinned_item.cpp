#include "features/conversation/presentation/pinned/pinned_item.h"

#include "core/theme/talvio_colors.h"
#include "core/theme/talvio_typography.h"
#include "core/utils/clock.h"
#include "core/utils/date_labels.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_message_bubble.h"
#include "core/widgets/tl_text.h"
#include "features/conversation/presentation/message_row.h"
#include "l10n/app_localizations.h"
#include "l10n/conversation_texts.h"
#include "l10n/message_action_texts.h"
#include "shared/l10n/message_labels.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

QString formatPinnedTime(const QDateTime& time, const QString& localeName, const QDateTime& now, bool use24Hour) {
  const QDateTime local = time.toLocalTime();
  const QDate day = local.date();
  const QDate today = now.toLocalTime().date();
  const qint64 days = day.daysTo(today);
  const QString clock = formatClockTime(time, localeName, use24Hour);
  const QLocale locale(localeName);
  if (days < 1) return clock;
  if (days < 7) return locale.toString(local, QStringLiteral("ddd")) + QLatin1Char(' ') + clock;
  if (day.year() == today.year()) return locale.toString(day, QStringLiteral("d MMM"));
  return locale.toString(day, QStringLiteral("d MMM yyyy"));
}

UnpinButton::UnpinButton(std::function<void()> onPressed, bool twoPane, QWidget* parent)
    : TlTapTarget(parent), twoPane_(twoPane) {
  setOnTap(std::move(onPressed));
  setCursor(Qt::PointingHandCursor);
}

QString UnpinButton::accessibleLabel() const { return AppLocalizations::ofOrEnglish(this).messageActions().unpin(); }

QSize UnpinButton::sizeHint() const {
  QFont font = TalvioTypography::caption().font();
  return {QFontMetrics(font).horizontalAdvance(accessibleLabel()) + 8, twoPane_ ? 40 : 44};
}

void UnpinButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintHighlight(painter, rect(), 6);
  QFont font = TalvioTypography::caption().font();
  font.setUnderline(true);
  painter.setFont(font);
  painter.setPen(colors().brand600);
  painter.drawText(rect(), Qt::AlignCenter, accessibleLabel());
}

namespace {

bool pinnedUses24Hour() {
  return !QLocale::system().timeFormat(QLocale::ShortFormat).contains(QLatin1String("AP"), Qt::CaseInsensitive);
}

// The bubble is one button: a tap opens the pin; "Unpin" is its custom action.
class PinnedBubbleHost final : public KitWidget {
 public:
  PinnedBubbleHost(QWidget* bubble, QString label, std::function<void()> onOpen, std::function<void()> onUnpin)
      : label_(std::move(label)), onOpen_(std::move(onOpen)), onUnpin_(std::move(onUnpin)) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(bubble, 0, Qt::AlignLeft);
    bubble->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
  }

  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return label_; }
  bool accessiblePress() override {
    if (!onOpen_) return false;
    onOpen_();
    return true;
  }
  QStringList accessibleCustomActions() const override {
    return onUnpin_ ? QStringList{AppLocalizations::ofOrEnglish(this).messageActions().unpin()} : QStringList{};
  }
  bool runAccessibleCustomAction(const QString& name) override {
    if (!onUnpin_ || name != AppLocalizations::ofOrEnglish(this).messageActions().unpin()) return false;
    onUnpin_();
    return true;
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen_) onOpen_();
  }

 private:
  QString label_;
  std::function<void()> onOpen_;
  std::function<void()> onUnpin_;
};

}  // namespace

PinnedItem::PinnedItem(Params params, QWidget* parent) : KitContainer(parent) {
  const Message& message = params.pin.message;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const MessageActionTexts& words = texts.messageActions();
  setObjectName(QStringLiteral("pinned.row.") + message.id.value_or(message.clientId));
  const bool mine = params.currentUserId && *params.currentUserId == message.senderId;
  const QString sender = mine ? words.you() : displayPersonName(params.senderName.value_or(QString()), texts);
  const bool pinnedByMe = params.currentUserId && *params.currentUserId == params.pin.pinnedBy.id;
  pinLine_ = pinnedByMe ? words.pinnedByYou() : texts.pinnedBy(displayPersonName(params.pin.pinnedBy.name, texts));
  const QString time =
      formatPinnedTime(message.sentAt, texts.localeName(), Clock::current().now(), pinnedUses24Hour());
  const QString preview = messagePreviewText(message.content, texts);
  semantics_ = texts.pinnedItemSemantics(sender, preview, time, pinLine_);

  TlMessageBubbleConfig config;
  config.outgoing = false;
  // The thread's body of the message, read-only.
  MessageRowInputs body;
  body.message = message;
  body.currentUserId = params.currentUserId;
  body.container = params.container;
  body.interactive = false;
  body.twoPane = params.twoPane;
  config.child = messageBody(body, texts, false);
  config.time = time;
  config.senderName = sender;
  if (message.editedAt) config.editedLabel = texts.conversation().edited();
  auto* bubble = new TlMessageBubble(config);
  bubble->setMaximumWidth(520);
  const bool canUnpin = params.mayPin && message.id.has_value();
  const bool canOpen = message.id.has_value();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(new PinnedBubbleHost(bubble, semantics_, canOpen ? params.onOpen : std::function<void()>{},
                                         canUnpin ? params.onUnpin : std::function<void()>{}));
  auto* under = new QHBoxLayout;
  under->setSpacing(8);
  auto* line = new TlText(pinLine_, TalvioTypography::caption().withWeight(400), ColorRole::inkMuted);
  under->addWidget(line);
  if (canUnpin) {
    auto* unpin = new UnpinButton(params.onUnpin, params.twoPane);
    unpin->setKey(QStringLiteral("pinned.unpin.") + *message.id);
    under->addWidget(unpin);
  }
  under->addStretch(1);
  column->addLayout(under);
}

}  // namespace talvio
