/*
 * Builds the pieces of the who-reacted list: a hand-painted tab, a note that shows either a
 * loading pill or a failure with a retry button, and a person's row laid out from child widgets.
 * Each takes its data and callbacks in the constructor and has no setter for them, so a changed
 * selection, name or state needs a new widget. Presses run the callback passed in; the widgets
 * change no reaction or selection themselves.
 */
#include "features/messages/presentation/reactions/who_reacted_parts.h"

#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_loading_pill.h"
#include "core/widgets/tl_text.h"
#include "l10n/app_localizations.h"
#include "l10n/message_action_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

TabButton::TabButton(QString label, bool selected, std::function<void()> onTap, QWidget* parent)
    : TlTapTarget(parent), label_(std::move(label)), selected_(selected) {
  setOnTap(std::move(onTap));
}

// Measures with the same semi-bold font that paintEvent uses, otherwise a label could be cut off.
// The extra 24 leaves 12 pixels on each side, so a label 40 pixels wide asks for 64.
QSize TabButton::sizeHint() const {
  const QFontMetrics metrics(TalvioTypography::body().withWeight(600).font());
  return {metrics.horizontalAdvance(label_) + 24, 44};
}

QAccessible::State TabButton::accessibleState() const {
  QAccessible::State state = TlTapTarget::accessibleState();
  state.selected = selected_;
  return state;
}

// The highlight goes down before the label so that it stays behind the text. The selected
// underline fills the bottom two pixel rows, 42 and 43 at the hinted height of 44.
void TabButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto c = colors();
  paintHighlight(painter, rect());
  painter.setFont(TalvioTypography::body().withWeight(600).font());
  painter.setPen(selected_ ? c.brand600 : c.inkMuted);
  painter.drawText(rect(), Qt::AlignCenter, label_);
  if (selected_) painter.fillRect(QRect(0, height() - 2, width(), 2), c.brand600);
}

WhoReactedNote::WhoReactedNote(bool loading, std::optional<AppFailure> failure, std::function<void()> retry,
                               QWidget* parent)
    : KitContainer(parent) {
  const MessageActionTexts& words = AppLocalizations::ofOrEnglish(this).messageActions();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 24, 16, 24);
  column->setSpacing(12);
  // Without a failure the pill shows even when loading is false, so failure holds a value in
  // everything below. While a retry is loading, an earlier failure stays hidden.
  if (loading || !failure) {
    auto* pill = new TlLoadingPill(words.loading());
    pill->setObjectName(QStringLiteral("reactions.loading"));
    column->addWidget(pill, 0, Qt::AlignHCenter);
    return;
  }
  setObjectName(QStringLiteral("reactions.failed"));
  auto* text = new TlText(failure->is<AppFailureNetwork>() ? words.noConnection() : words.whoReactedFailed(),
                          TalvioTypography::body(), ColorRole::inkMuted);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  auto* button = new TlButton(words.tryAgain(), std::move(retry), TlButtonVariant::secondary);
  button->setKey(QStringLiteral("reactions.retry"));
  column->addWidget(button, 0, Qt::AlignHCenter);
}

// removable_ is taken from onRemove here, before the body moves the callback away;
// accessibleRole() depends on it later.
ReactorRow::ReactorRow(PersonRef person, QString displayName, QString emoji, bool isMe, bool twoPane,
                       std::function<void()> onRemove, QWidget* parent)
    : TlTapTarget(parent), emoji_(std::move(emoji)), removable_(bool(onRemove)) {
  const MessageActionTexts& words = AppLocalizations::ofOrEnglish(this).messageActions();
  // A name made of blanks counts as missing: "  " gives the unknown text, while other names are
  // kept untrimmed.
  title_ = isMe ? words.you() : (displayName.trimmed().isEmpty() ? words.unknown() : displayName);
  setObjectName(QStringLiteral("reactions.row.") + person.id);
  setMinimumHeight(56);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 6, 16, 6);
  row->setSpacing(12);
  // The user's own row is titled with the word for "you", but the avatar still gets the real name
  // when there is one.
  row->addWidget(new TlAvatar(isMe && !displayName.isEmpty() ? displayName : title_, TlAvatarSize::md));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(new TlText(title_, TalvioTypography::body().withWeight(600), ColorRole::ink));
  if (isMe) texts->addWidget(new TlText(words.tapToRemove(twoPane), TalvioTypography::small(), ColorRole::inkMuted));
  row->addLayout(texts, 1);
  auto* mark = new QLabel(emoji_);
  QFont font = mark->font();
  font.setPixelSize(22);
  mark->setFont(font);
  row->addWidget(mark);
  if (onRemove) {
    setOnTap(std::move(onRemove));
    setAccessibleDescription(words.tapToRemove(twoPane));
  }
}

}  // namespace talvio
