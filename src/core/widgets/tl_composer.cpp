/*
 * Lays out the message bar as a column of notice, banner, input row and footer, and decides what
 * the row shows and what Enter does. Setters store the caller's values, and many of them end in
 * rebuild(), which derives the visible parts again from what is stored. Key events of the text
 * field reach eventFilter() before the editor and go on to handleKey(), where the key hook comes
 * first and the Enter rule second. Events that neither takes continue to the editor.
 */
#include "core/widgets/tl_composer.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/theme_scope.h"
#include "core/theme/text_block.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tap_outside_dismisses_keyboard.h"
#include "core/widgets/tl_composer_banner.h"
#include "core/widgets/tl_composer_field.h"
#include "core/widgets/tl_composer_recording_bar.h"
#include "core/widgets/tl_composer_trailing_button.h"
#include "core/widgets/tl_text.h"
#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace talvio {

namespace {

// Desktop windows have no safe-area insets.
constexpr int bottomInset = 0;

// As high as the width asks for, whatever the size hint says.
QSizePolicy heightForWidthPolicy() {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  return policy;
}

TextStyle noticeStyle() { return TalvioTypography::small().withHeight(19.0 / 13.0); }
TextStyle footerStyle() {
  TextStyle style;
  style.size = 12;
  // The height is a multiple of the font size: 12 * 16 / 12 gives a 16 px line.
  style.height = 16.0 / 12.0;
  return style;
}

}  // namespace

// The warning line at the top of the composer, announced when it changes.
class TlComposer::Notice final : public KitWidget {
 public:
  static constexpr int iconSize = 16;

  explicit Notice(QWidget* parent) : KitWidget(parent) {
    setKey(QStringLiteral("chat.composer.notice"));
    setLiveRegion(true);
    setSizePolicy(heightForWidthPolicy());
  }

  void setText(const QString& text) {
    // Callers may pass the same notice repeatedly; only a real change is measured again and
    // announced.
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
    notifyAccessibleChange();
  }

  bool hasHeightForWidth() const override { return true; }
  // Uses the same wrapped block as paintEvent(), so the measured and the drawn height agree. The 8
  // is the space above the text; nothing is added below it.
  int heightForWidth(int width) const override { return 8 + int(std::ceil(block(width).size().height())); }
  QSize sizeHint() const override { return {320, heightForWidth(320)}; }

  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor danger = colors().danger;
    const double line = noticeStyle().lineHeight();
    // Centres the icon on the first text line, not on the whole notice. With a 19 px line its top
    // is 8 + (19 - 16) / 2 = 9.5.
    TalvioIcons::paint(painter, QRectF(16, 8 + (line - iconSize) / 2, iconSize, iconSize),
                       tlIcon("alert-triangle"), danger, iconSize);
    block(width()).draw(painter, QPointF(textLeft, 8), danger);
  }

 private:
  static constexpr int textLeft = 16 + iconSize + 8;

  TextBlock block(int width) const {
    TextBlock b(text_, noticeStyle());
    // The text loses 40 px on the left and 16 on the right; a widget narrower than 56 px gets a
    // layout width of 0 instead of a negative one.
    b.layout(std::max(0, width - textLeft - 16));
    return b;
  }

  QString text_;
};

// The hint and the length counter under the field: on one row pushed to the
// two ends (at least 12 px apart) when they fit, else the counter wraps below.
class TlComposer::Footer final : public KitContainer {
 public:
  explicit Footer(QWidget* parent) : KitContainer(parent) {
    hint_ = new TlText({}, footerStyle(), ColorRole::inkMuted, this);
    counter_ = new TlText({}, footerStyle().tabular(), ColorRole::inkMuted, this);
    counter_->setKey(QStringLiteral("chat.composer.counter"));
    counter_->setAlignment(Qt::AlignRight);
    setSizePolicy(heightForWidthPolicy());
  }

  void set(const std::optional<QString>& hint, const std::optional<QString>& counter, bool atLimit) {
    hint_->setText(hint.value_or(QString()));
    hint_->setVisible(hint.has_value());
    // Read before setLiveRegion() below overwrites it, so the alert goes out when the limit is
    // reached and not again on updates while it stays reached.
    const bool wasLive = counter_->isLiveRegion();
    // Must be set before counterStyle() is called, which picks the bold weight from it.
    atLimit_ = atLimit;
    counter_->setStyle(counterStyle());
    counter_->setColorRole(atLimit ? ColorRole::danger : ColorRole::inkMuted);
    counter_->setLiveRegion(atLimit);
    counter_->setText(counter.value_or(QString()));
    counter_->setVisible(counter.has_value());
    if (atLimit && !wasLive && QAccessible::isActive()) {
      QAccessibleEvent alert(counter_, QAccessible::Alert);
      QAccessible::updateAccessibility(&alert);
    }
    // arrange() reads both flags, so they have to be current before the geometry is updated or
    // applied.
    hasHint_ = hint.has_value();
    hasCounter_ = counter.has_value();
    updateGeometry();
    // Placed directly, because new texts can leave the footer's size unchanged and then no resize
    // event would follow.
    arrange(width(), true);
  }

  TlText* counter() const { return counter_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(width, false); }
  QSize sizeHint() const override { return {320, heightForWidth(320)}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    KitContainer::resizeEvent(event);
    arrange(width(), true);
  }

 private:
  static constexpr int side = 16;
  static constexpr int between = 12;
  static constexpr int bottom = std::max(8, bottomInset);

  // Measures the footer for a width and, with apply, also places the labels, so both uses share
  // one set of rules. At width 320 the inner width is 288: a 200 px hint with a 40 px counter
  // needs 252 and fits on one row, the hint getting 236. A 250 px hint needs 302, so it takes all
  // 288 and the counter moves below it.
  int arrange(int width, bool apply) const {
    const int inner = std::max(0, width - 2 * side);
    // One pixel more than the rounded-up text, as slack against the label wrapping or being cut.
    const int counterWidth = hasCounter_ ? int(std::ceil(textWidth(counter_->text(), counterStyle()))) + 1 : 0;
    const int line = int(std::ceil(footerStyle().lineHeight()));
    int y = 0;
    if (hasHint_) {
      const bool oneRow = hasCounter_ && textWidth(hint_->text(), footerStyle()) + between + counterWidth <= inner;
      const int hintWidth = oneRow ? inner - between - counterWidth : inner;
      const int hintHeight = hint_->heightForWidth(hintWidth);
      if (apply) hint_->setGeometry(side, 0, hintWidth, hintHeight);
      if (hasCounter_ && oneRow) {
        if (apply) counter_->setGeometry(side + inner - counterWidth, 0, counterWidth, line);
        return std::max(hintHeight, line) + bottom;
      }
      y = hintHeight;
    }
    if (hasCounter_) {
      // On its own row the counter spans the full inner width; its right alignment keeps the text
      // at the end.
      if (apply) counter_->setGeometry(side, y, inner, line);
      y += line;
    }
    return y + bottom;
  }

  TextStyle counterStyle() const {
    return atLimit_ ? footerStyle().tabular().withWeight(600) : footerStyle().tabular();
  }

  TlText* hint_ = nullptr;
  TlText* counter_ = nullptr;
  bool atLimit_ = false;
  bool hasHint_ = false;
  bool hasCounter_ = false;
};

TlComposer::TlComposer(QTextDocument* controller, QWidget* parent) : KitContainer(parent), controller_(controller) {
  setAccessibleRole(QAccessible::Grouping);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  column_ = new QVBoxLayout(this);
  // The 1 px top margin keeps the children off the border line that paintEvent() draws there.
  column_->setContentsMargins(0, 1, 0, 0);
  column_->setSpacing(0);
  notice_ = new Notice(this);
  column_->addWidget(notice_);
  row_ = new QWidget(this);
  auto* row = new QHBoxLayout(row_);
  row->setSpacing(8);
  field_ = new Field(controller, row_);
  recordingBar_ = new RecordingBar(row_);
  trailing_ = new TrailingButton(row_);
  row->addWidget(field_, 1, Qt::AlignBottom);
  row->addWidget(recordingBar_, 1, Qt::AlignBottom);
  row->addWidget(trailing_, 0, Qt::AlignBottom);
  column_->addWidget(row_);
  footer_ = new Footer(this);
  column_->addWidget(footer_);
  // The field has already put its own filter on the editor. Qt runs the filter installed last
  // first, so the composer sees the keys before it.
  field_->editor()->installEventFilter(this);
  // Giving the composer the focus puts the caret in the editor.
  setFocusProxy(field_->editor());
  const KitTexts& words = AppLocalizations::ofOrEnglish(this).kit();
  sendLabel_ = words.composerSend();
  recordLabel_ = words.composerRecord();
  field_->stickers()->setLabel(words.composerStickers());
  field_->attach()->setLabel(words.composerAttach());
  setHintText(words.composerHint());
  setNotice(std::nullopt);
  setFieldKey(QStringLiteral("chat.composer.field"));
  keepsKeyboardOpen(this);
  // Comes last because it touches the field, recording bar, trailing button and footer, which must
  // all exist by then.
  rebuild();
}

TlComposer::~TlComposer() = default;

QTextEdit* TlComposer::editor() const { return field_->editor(); }

FocusRing* TlComposer::fieldRing() const { return field_->ring(); }

bool TlComposer::composing() const { return field_->editor()->composingRange().isValid(); }

void TlComposer::setHintText(const QString& hint) {
  field_->editor()->setHint(hint);
  // The message box is named by its hint ("Message").
  field_->editor()->setAccessibleName(hint);
}

void TlComposer::setSendLabel(const QString& label) {
  sendLabel_ = label;
  rebuild();
}

void TlComposer::setOnSend(std::function<void()> onSend) {
  onSend_ = std::move(onSend);
  rebuild();
}

void TlComposer::setBanner(TlComposerBanner* banner) {
  // Without this check, passing the current banner again would delete it and then insert the
  // dangling pointer.
  if (banner == banner_) return;
  delete banner_;
  banner_ = banner;
  // Index 1 is the place right after the notice and before the input row. Deleting the old banner
  // above has already taken it out of the layout.
  if (banner_) column_->insertWidget(1, banner_);
}

void TlComposer::setNotice(std::optional<QString> notice) {
  notice_->setText(notice.value_or(QString()));
  notice_->setVisible(notice.has_value());
}

void TlComposer::setSendOnEnter(bool sendOnEnter) { sendOnEnter_ = sendOnEnter; }

void TlComposer::setFooterHint(std::optional<QString> hint) {
  footerHint_ = std::move(hint);
  rebuild();
}

void TlComposer::setCounter(std::optional<QString> counter) {
  counter_ = std::move(counter);
  rebuild();
}

void TlComposer::setCounterAtLimit(bool atLimit) {
  counterAtLimit_ = atLimit;
  rebuild();
}

void TlComposer::setInputFormatters(std::vector<std::shared_ptr<const TextInputFormatter>> formatters) {
  field_->editor()->setFormatters(std::move(formatters));
}

void TlComposer::setFieldKey(const QString& key) { field_->editor()->setObjectName(key); }

void TlComposer::setSendKey(const QString& key) {
  sendKey_ = key;
  rebuild();
}

void TlComposer::setStickersLabel(const QString& label) { field_->stickers()->setLabel(label); }

void TlComposer::setAttachLabel(const QString& label) { field_->attach()->setLabel(label); }

void TlComposer::setRecordLabel(const QString& label) {
  recordLabel_ = label;
  rebuild();
}

void TlComposer::setStickersOpen(bool open) {
  stickersOpen_ = open;
  rebuild();
}

void TlComposer::setOnStickers(std::function<void()> onStickers) {
  onStickers_ = std::move(onStickers);
  rebuild();
}

void TlComposer::setOnAttach(std::function<void(QRect)> onAttach) {
  onAttach_ = std::move(onAttach);
  rebuild();
}

void TlComposer::setOnRecord(std::function<void()> onRecord) {
  onRecord_ = std::move(onRecord);
  rebuild();
}

void TlComposer::setHold(std::optional<TlComposerHold> hold) {
  hold_ = std::move(hold);
  rebuild();
}

void TlComposer::setRecording(std::optional<TlComposerRecording> recording) {
  recording_ = std::move(recording);
  rebuild();
}

void TlComposer::setOnKey(KeyHook onKey) { onKey_ = std::move(onKey); }

// A recording wins over the other modes. Otherwise the button sends when there is a send action,
// and also when neither a record action nor a hold is set, which leaves a disabled send button.
// For example, with no send action but a hold present the result is record.
TrailingMode TlComposer::trailingMode() const {
  if (recording_) return TrailingMode::sendVoice;
  if (onSend_ || (!onRecord_ && !hold_)) return TrailingMode::send;
  return TrailingMode::record;
}

// Applies the stored values to the child widgets from scratch, so setters can be called in any
// order and the result depends just on the final values. Needs the complete widget tree.
void TlComposer::rebuild() {
  // Field buttons.
  field_->arrange(bool(onStickers_), bool(onAttach_));
  field_->stickers()->setToggle(true, stickersOpen_);
  field_->stickers()->setOnTap(onStickers_);
  auto* attach = field_->attach();
  field_->attach()->setOnTap(onAttach_ ? std::function<void()>([this, attach] {
    // The button's rectangle in window coordinates; empty before it is laid out.
    const QRect where = attach->isVisible() && !attach->size().isEmpty()
                            ? QRect(attach->mapTo(attach->window(), QPoint()), attach->size())
                            : QRect();
    // Runs a copy, since the callback may call setOnAttach() and so replace the stored function
    // while it is running.
    auto onAttach = onAttach_;
    if (onAttach) onAttach(where);
  })
                                       : std::function<void()>());

  // Buttons of the bar are reached with Tab; a click leaves the focus in the text field.
  for (QWidget* button : {static_cast<QWidget*>(field_->stickers()), static_cast<QWidget*>(field_->attach())}) {
    // A button with no focus policy stays out of the Tab order; the others lose focus by click.
    if (button->focusPolicy() != Qt::NoFocus) button->setFocusPolicy(Qt::TabFocus);
  }

  // The field, or the recording bar.
  field_->setVisible(!recording_);
  recordingBar_->setVisible(recording_.has_value());
  if (recording_) recordingBar_->setRecording(*recording_);

  // The trailing button.
  TrailingButton::Config config;
  config.mode = trailingMode();
  switch (config.mode) {
    case TrailingMode::sendVoice:
      config.key = QStringLiteral("chat.composer.sendVoice");
      config.label = recording_->sendLabel;
      config.onTap = recording_->onSend;
      // The recording may have been started by a hold that is still going on, so the button keeps
      // the hold callbacks when its mode changes from record to sendVoice.
      config.hold = hold_;
      break;
    case TrailingMode::send:
      config.key = sendKey_;
      config.label = sendLabel_;
      config.onTap = onSend_;
      // Send mode is also reached without a send action, when there is nothing to record with
      // either; the button is then shown disabled.
      config.enabled = bool(onSend_);
      break;
    case TrailingMode::record:
      config.key = QStringLiteral("chat.composer.record");
      config.label = recordLabel_;
      config.onTap = onRecord_;
      config.hold = hold_;
      break;
  }
  trailing_->setConfig(std::move(config));

  // The footer, except while recording.
  const bool footer = !recording_ && (footerHint_ || counter_);
  footer_->setVisible(footer);
  // Updated even while hidden, so the labels are current when the footer comes back after a
  // recording.
  footer_->set(footerHint_, counter_, counterAtLimit_);
  // Without a footer the input row is the lowest part and has to cover the bottom inset itself.
  row_->layout()->setContentsMargins(12, 8, 12, footer ? 12 : std::max(12, bottomInset));
  updateGeometry();
}

bool TlComposer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_->editor() && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
    // True stops the event before the editor handles it; false lets it through as normal typing.
    return handleKey(static_cast<QKeyEvent*>(event));
  }
  return KitContainer::eventFilter(watched, event);
}

bool TlComposer::handleKey(QKeyEvent* event) {
  // Read before the hook runs, so the hook and the Enter rule below judge the same state even if
  // the hook changes the text.
  const bool isComposing = composing();
  if (onKey_) {
    // The hook may set new values on this composer; call a copy.
    auto hook = onKey_;
    if (hook(*event, isComposing) == KeyEventResult::handled) {
      event->accept();
      return true;
    }
  }
  // Releases are offered to the hook above but must not send, or one press of Enter would send
  // twice.
  if (!sendOnEnter_ || event->type() == QEvent::KeyRelease) return false;
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  // Shift+Enter goes on to the editor, which starts a new line.
  if (event->modifiers() & Qt::ShiftModifier) return false;
  // Enter confirms the input method's candidate.
  if (isComposing) return false;
  // An Enter that cannot send does nothing, and adds no line either.
  auto send = onSend_;
  if (send) send();
  event->accept();
  return true;
}

void TlComposer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto c = TalvioColorsContext::colors(this);
  // The background comes first; the 1 px border along the top edge is drawn over it.
  painter.fillRect(rect(), c.surface);
  painter.fillRect(QRect(0, 0, width(), 1), c.border);
}

}  // namespace talvio
