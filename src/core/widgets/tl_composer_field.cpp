/*
 * Provides the text box of the message bar: a plain-text editor that runs text through formatters,
 * and the rounded box that holds it between two icon buttons. Typed keys, input method commits and
 * pasted text are tried against the formatters before they are inserted, while other changes to
 * the shared document are corrected afterwards in onContentsChanged(). Both paths compare with
 * last_, the last accepted value, and put corrections in place through apply(). The adjusting_
 * flag marks the editor's own changes so that their signals and events do not start the work
 * again.
 */
#include "core/widgets/tl_composer_field.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/theme_scope.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/widgets/focus_ring.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

// Half the 44 px minimum height, so a one-line field has fully round ends; a taller field keeps
// the same corners.
constexpr double fieldRadius = 22;

TextStyle editorStyle() { return TalvioTypography::body().withHeight(24.0 / 15.0); }

}  // namespace

TlComposer::Editor::Editor(QTextDocument* controller, QWidget* parent) : QTextEdit(parent) {
  setDocument(controller);
  setAcceptRichText(false);
  setFrameShape(QFrame::NoFrame);
  // Tab moves on to the next control instead of inserting a tab character.
  setTabChangesFocus(true);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // Qt's caret takes the text colour; this field draws its own (paintEvent).
  setCursorWidth(0);
  setViewportMargins(0, verticalPadding, 0, verticalPadding);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  // Multiline, with capitals at sentence starts and suggestions.
  setInputMethodHints(Qt::ImhMultiLine);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // With no margin the document height is just that of its lines, which linesHeight() relies on,
  // and the hint drawn at the origin lines up with typed text.
  document()->setDocumentMargin(0);
  setFont(editorStyle().font());
  document()->setDefaultFont(editorStyle().font());
  keepLineHeight();
  // Taken before the signals are connected, so the first edit already has a correct old value to
  // be compared with.
  last_ = value();
  connect(document(), &QTextDocument::contentsChanged, this, &Editor::onContentsChanged);
  connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
    // Keeps the old value's selection in step with plain caret moves. During apply() this is
    // skipped, as last_ is set there once the whole change is done.
    if (!adjusting_) last_.selection = value().selection;
    restartCaret();
  });
  connect(&caretBlink_, &QTimer::timeout, this, [this] {
    caretOn_ = !caretOn_;
    viewport()->update();
  });
  applyLook();
}

void TlComposer::Editor::setFormatters(std::vector<std::shared_ptr<const TextInputFormatter>> formatters) {
  formatters_ = std::move(formatters);
}

void TlComposer::Editor::setHint(const QString& hint) {
  hint_ = hint;
  viewport()->update();
}

void TlComposer::Editor::restartCaret() {
  // Starts with the caret visible, so it does not vanish while the user types or moves it.
  caretOn_ = hasFocus();
  const int flash = QApplication::cursorFlashTime();
  if (hasFocus() && flash > 0) {
    // The flash time covers a full on and off cycle, so the timer runs at half of it: 1000 ms
    // toggles every 500. A time of 0 or less means no blinking and leaves the caret steadily on.
    caretBlink_.start(flash / 2);
  } else {
    caretBlink_.stop();
  }
  viewport()->update();
}

void TlComposer::Editor::focusInEvent(QFocusEvent* event) {
  QTextEdit::focusInEvent(event);
  restartCaret();
}

void TlComposer::Editor::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  restartCaret();
}

void TlComposer::Editor::paintEvent(QPaintEvent* event) {
  QTextEdit::paintEvent(event);
  QPainter painter(viewport());
  if (caretOn_ && hasFocus() && !isReadOnly()) {
    const QRect caret = cursorRect();
    painter.fillRect(QRect(caret.left(), caret.top(), 2, caret.height()), TalvioColorsContext::colors(this).brand600);
  }
  // While an input method composes, the document can still be empty although text is visible, so
  // that is tested separately or the hint would show through.
  if (hint_.isEmpty() || !document()->isEmpty() || composingRange().isValid()) return;
  // On the first line, where typed text goes.
  drawTextLine(painter, QRectF(0, 0, viewport()->width(), lineHeight), hint_, TalvioTypography::body(),
               TalvioColorsContext::colors(this).inkMuted);
}

// The composing text lives in the block's layout and not in the document, so its range is worked
// out from there. A block starting at 10 with two composed characters at offset 3 gives 13 to 15.
TextRange TlComposer::Editor::composingRange() const {
  const QTextBlock block = textCursor().block();
  if (!block.isValid() || !block.layout()) return {};
  const QString preedit = block.layout()->preeditAreaText();
  if (preedit.isEmpty()) return {};
  const int start = block.position() + block.layout()->preeditAreaPosition();
  return {start, start + int(preedit.size())};
}

TextFieldValue TlComposer::Editor::value() const {
  const QTextCursor cursor = textCursor();
  return {toPlainText(), {cursor.anchor(), cursor.position()}, composingRange()};
}

void TlComposer::Editor::keepLineHeight() {
  // Every paragraph gets the 24 px line, also the ones the caller's setPlainText makes.
  bool missing = false;
  // Looks for a wrong paragraph first, because merging the format changes the document, sends its
  // change signal and touches the undo history even when nothing differs.
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat f = b.blockFormat();
    if (f.lineHeightType() != QTextBlockFormat::FixedHeight || f.lineHeight() != lineHeight) {
      missing = true;
      break;
    }
  }
  if (!missing) return;
  QTextBlockFormat format;
  format.setLineHeight(lineHeight, QTextBlockFormat::FixedHeight);
  QTextCursor all(document());
  // Joins the format change to the edit that made it necessary, so a single undo takes back both.
  all.joinPreviousEditBlock();
  all.select(QTextCursor::Document);
  all.mergeBlockFormat(format);
  all.endEditBlock();
}

TextFieldValue TlComposer::Editor::formatted(const TextFieldValue& proposed) const {
  TextFieldValue shown = proposed;
  // The formatters form a chain: each gets the previous one's result, but all compare with the
  // same old value.
  for (const auto& formatter : formatters_) shown = formatter->formatEditUpdate(last_, shown);
  return shown;
}

// Works out what inserting the text over the selection would give after formatting, without
// touching the document. With "abcd", "bc" selected and "x" inserted, the proposal is "axd" with
// the caret at 2. An empty result means the formatters accept it as it is, and the caller inserts
// normally.
std::optional<TextFieldValue> TlComposer::Editor::formattedInsertion(const QString& text) const {
  if (formatters_.empty()) return std::nullopt;
  const QTextCursor cursor = textCursor();
  const QString now = toPlainText();
  const int start = cursor.selectionStart();
  const int end = cursor.selectionEnd();
  const TextFieldValue proposed =
      TextFieldValue::withCursor(now.left(start) + text + now.mid(end), start + int(text.size()));
  TextFieldValue shown = formatted(proposed);
  if (shown == proposed) return std::nullopt;
  return shown;
}

void TlComposer::Editor::apply(const TextFieldValue& shown) {
  // Holds off onContentsChanged() and the selection update while the document and cursor are
  // between states.
  adjusting_ = true;
  const QString a = toPlainText();
  const QString& b = shown.text;
  if (a != b) {
    // Replaces just the part that differs, found by a common prefix and suffix. From "abcd" to
    // "abXd" the prefix is 2 and the suffix 1, so only "c" is replaced.
    qsizetype prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    qsizetype suffix = 0;
    // Stops at the prefix so the two never overlap. From "aa" to "a" the prefix is 1, no suffix
    // remains, and the second "a" is removed.
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
      ++suffix;
    }
    QTextCursor edit(document());
    edit.beginEditBlock();
    edit.setPosition(int(prefix));
    edit.setPosition(int(a.size() - suffix), QTextCursor::KeepAnchor);
    edit.insertText(b.mid(prefix, b.size() - prefix - suffix));
    edit.endEditBlock();
    keepLineHeight();
  }
  QTextCursor cursor = textCursor();
  const int length = int(toPlainText().size());
  // Sets the anchor first and then the moving end, which keeps the selection's direction. The
  // offsets come from formatters and are limited to the text, as the cursor cannot be set outside
  // it.
  cursor.setPosition(std::clamp(shown.selection.base, 0, length));
  cursor.setPosition(std::clamp(shown.selection.extent, 0, length), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  ensureCursorVisible();
  // Recorded while the guard is still on, so the next edit is compared with the corrected text.
  last_ = value();
  adjusting_ = false;
  updateGeometry();
}

void TlComposer::Editor::insertFormatted(const QString& text) {
  if (const auto shown = formattedInsertion(text)) {
    apply(*shown);
    return;
  }
  // Reached when the formatters want no change; the insertion then passes through
  // onContentsChanged(), which updates last_.
  textCursor().insertText(text);
  ensureCursorVisible();
}

void TlComposer::Editor::onContentsChanged() {
  if (adjusting_) return;
  // Changing the line height sends contentsChanged again; without the guard this method would call
  // itself.
  adjusting_ = true;
  keepLineHeight();
  adjusting_ = false;
  // The formatters judge committed text; composing text is not in the document.
  TextFieldValue now = value();
  now.composing = {};
  const TextFieldValue shown = formatted(now);
  // A formatter may move the selection and leave the text alone, so both are compared.
  if (shown.text != now.text || shown.selection != now.selection) {
    apply(shown);
    return;
  }
  last_ = value();
  updateGeometry();
  restartCaret();
}

void TlComposer::Editor::keyPressEvent(QKeyEvent* event) {
  if (isReadOnly()) {
    QTextEdit::keyPressEvent(event);
    return;
  }
  // Enter (with Shift, or when it does not send) starts a new line: a
  // paragraph, not a soft break.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    insertFormatted(QStringLiteral("\n"));
    return;
  }
  // Typed text goes through the formatters before it is inserted.
  const QString text = event->text();
  // Shift, the keypad and the group switch take part in ordinary typing and are ignored here. With
  // Ctrl, Alt or Meta held the key goes to QTextEdit as a possible shortcut.
  const auto modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
  if (!text.isEmpty() && text.at(0).isPrint() && modifiers == Qt::NoModifier) {
    if (const auto shown = formattedInsertion(text)) {
      apply(*shown);
      return;
    }
  }
  QTextEdit::keyPressEvent(event);
}

void TlComposer::Editor::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  // A commit that replaces text around the cursor cannot be tried beforehand, since
  // formattedInsertion() only knows the selection. It goes in unchanged and onContentsChanged()
  // formats the result.
  if (commit.isEmpty() || event->replacementLength() != 0 || isReadOnly()) {
    QTextEdit::inputMethodEvent(event);
    return;
  }
  const auto shown = formattedInsertion(commit);
  if (!shown) {
    QTextEdit::inputMethodEvent(event);
    return;
  }
  // Commit only the part the formatters keep, when they keep the text around it.
  const QTextCursor cursor = textCursor();
  const QString now = toPlainText();
  const QString head = now.left(cursor.selectionStart());
  const QString tail = now.mid(cursor.selectionEnd());
  // The size check matters when head and tail could match the same characters: with both equal to
  // "a", a result of "a" starts and ends correctly but is too short to hold them.
  if (shown->text.startsWith(head) && shown->text.endsWith(tail) && shown->text.size() >= head.size() + tail.size()) {
    // The shortened commit keeps the event's composing text and attributes, so an ongoing
    // composition continues.
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(shown->text.mid(head.size(), shown->text.size() - head.size() - tail.size()));
    QTextEdit::inputMethodEvent(&cut);
    event->accept();
    return;
  }
  // The formatters changed text outside the insertion, which a commit cannot express; the full
  // commit goes in and is corrected by onContentsChanged().
  QTextEdit::inputMethodEvent(event);
}

void TlComposer::Editor::insertFromMimeData(const QMimeData* source) {
  // Only plain text is taken from the clipboard or a drop.
  if (!source || !source->hasText()) {
    QTextEdit::insertFromMimeData(source);
    return;
  }
  QTextCursor block = textCursor();
  // The outer edit block makes the paste, with its replacement of a selection and any formatting,
  // one undo step.
  block.beginEditBlock();
  insertFormatted(source->text());
  block.endEditBlock();
}

int TlComposer::Editor::linesHeight() const {
  const int height = int(std::ceil(document()->documentLayout()->documentSize().height()));
  // An empty document still takes one line, and growth stops at maxLines, after which the scroll
  // bar takes over. Three 24 px lines give 72.
  return std::clamp(height, lineHeight, lineHeight * maxLines);
}

QSize TlComposer::Editor::sizeHint() const { return {120, linesHeight() + 2 * verticalPadding}; }

QSize TlComposer::Editor::minimumSizeHint() const { return {40, lineHeight + 2 * verticalPadding}; }

void TlComposer::Editor::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  // A new width can wrap the text differently and so change the height the editor asks for.
  updateGeometry();
}

void TlComposer::Editor::applyLook() {
  const auto c = TalvioColorsContext::colors(this);
  QPalette p = palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Text, c.ink);
    p.setColor(group, QPalette::PlaceholderText, c.inkMuted);
    // Transparent, so the rounded box painted by the field shows behind the text.
    p.setColor(group, QPalette::Base, Qt::transparent);
    p.setColor(group, QPalette::Window, Qt::transparent);
  }
  setPalette(p);
}

void TlComposer::Editor::changeEvent(QEvent* event) {
  // The theme scope replaces palettes on every step of a theme switch.
  if (event->type() == QEvent::PaletteChange && !adjusting_) {
    // setPalette() sends another PaletteChange event, which would lead back here without end.
    adjusting_ = true;
    applyLook();
    adjusting_ = false;
  }
  QTextEdit::changeEvent(event);
}

TlComposer::FieldButton::FieldButton(QString icon, QWidget* parent)
    : TlTapTarget(parent, {999, false, 2, true}), icon_(std::move(icon)) {
  setFixedSize(44, 42);
}

void TlComposer::FieldButton::setLabel(const QString& label) {
  label_ = label;
  setToolTip(label);
  notifyAccessibleChange();
}

void TlComposer::FieldButton::setToggle(bool toggle, bool active) {
  toggle_ = toggle;
  active_ = active;
  update();
  notifyAccessibleChange();
}

QAccessible::State TlComposer::FieldButton::accessibleState() const {
  QAccessible::State state = TlTapTarget::accessibleState();
  state.checkable = toggle_;
  // A button that is not a toggle must not be reported as checked, whatever its active flag says.
  state.checked = toggle_ && active_;
  return state;
}

void TlComposer::FieldButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = colors();
  const double side = std::min(width(), height());
  // The largest centred circle: at 44 by 42 it is 42 across and starts 1 px from the left.
  const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);
  paintHighlight(painter, circle, side / 2);
  TalvioIcons::paint(painter, QRectF(rect()), icon_, active_ ? c.brand600 : c.inkMuted);
}

TlComposer::Field::Field(QTextDocument* controller, QWidget* parent) : KitWidget(parent) {
  stickers_ = new FieldButton(tlIcon("mood-smile"), this);
  stickers_->setKey(QStringLiteral("chat.composer.stickers"));
  editor_ = new Editor(controller, this);
  attach_ = new FieldButton(tlIcon("paperclip"), this);
  attach_->setKey(QStringLiteral("chat.composer.attach"));
  auto* row = new QHBoxLayout(this);
  row->setSpacing(0);
  row->addWidget(stickers_, 0, Qt::AlignBottom);
  row->addWidget(editor_, 1, Qt::AlignBottom);
  row->addWidget(attach_, 0, Qt::AlignBottom);
  // The box is drawn as one, but its buttons and the message box are nodes of their own.
  addAccessiblePart(stickers_);
  addAccessiblePart(editor_);
  addAccessiblePart(attach_);
  ring_ = new FocusRing(this, {fieldRadius, false, 2, false});
  ring_->setFocused(false);
  editor_->installEventFilter(this);
  setMinimumHeight(44);
  setCursor(Qt::IBeamCursor);
  arrange(true, true);
}

void TlComposer::Field::arrange(bool stickers, bool attach) {
  stickers_->setVisible(stickers);
  attach_->setVisible(attach);
  // A visible button brings its own space, so its side needs 1 px for the border; without it the
  // text keeps 16 px from the edge.
  layout()->setContentsMargins(stickers ? 1 : 16, 1, attach ? 1 : 16, 1);
}

bool TlComposer::Field::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    ring_->setFocused(event->type() == QEvent::FocusIn);
    update();
  }
  // The focus event is only observed; returning true would keep it from the editor and its caret.
  return false;
}

// Presses on the box that no child takes, such as those on its padding, still put the caret in the
// editor.
void TlComposer::Field::mousePressEvent(QMouseEvent*) { editor_->setFocus(Qt::MouseFocusReason); }

void TlComposer::Field::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = colors();
  const double r = std::min(fieldRadius, height() / 2.0);
  painter.setPen(QPen(c.borderStrong, 1));
  painter.setBrush(c.surface);
  // The outline runs half a pixel inside the edge, so its radius shrinks by the same amount: a 44
  // px field draws a 43 px box with radius 21.5.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
}

}  // namespace talvio
