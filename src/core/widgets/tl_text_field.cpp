/*
 * A labelled one-line text field made of an outlined box, an optional prefix and a QLineEdit. The
 * box and what it holds are child widgets, while the label above and the error or helper line
 * below are painted by the outer widget. Setters that affect the layout store their value and call
 * relayout, which places the children, refreshes the spoken texts and asks for a new size. Edits
 * go from the editor to onChanged_, and the Return key to onSubmitted_. The editor gets its
 * colours through its palette, set by applyEditorLook.
 */
#include "core/widgets/tl_text_field.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/text_block.h"
#include "core/widgets/focus_ring.h"

#include <QEvent>
#include <QPainter>
#include <QProxyStyle>

#include <cmath>

namespace talvio {

namespace {

constexpr int lineHeight = 22;
constexpr int kTextFieldGap = 4;
constexpr double radius = 10;
constexpr QChar bullet(0x2022);

// Hides passwords behind "•" whatever the application style picks.
class BulletStyle final : public QProxyStyle {
 public:
  // No base given: proxies the application style without owning it.
  BulletStyle() : QProxyStyle(static_cast<QStyle*>(nullptr)) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return bullet.unicode();
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// One style serves every field and lives for the whole run, since QWidget::setStyle does not take
// ownership.
QStyle* bulletStyle() {
  static BulletStyle* style = new BulletStyle;
  return style;
}

TextStyle labelStyle() { return TalvioTypography::small().withWeight(600); }

}  // namespace

// The height of the box alone; sizeHint adds the label and the line below.
int textFieldHeight(TlTextFieldSize size) {
  switch (size) {
    case TlTextFieldSize::large:
      return 48;
    case TlTextFieldSize::medium:
      return 44;
    case TlTextFieldSize::compact:
      return 40;
  }
  return 48;
}

// The prefix inside the field: a search glyph, or a short text and a divider.
class TlTextField::Prefix final : public KitWidget {
 public:
  explicit Prefix(QWidget* parent) : KitWidget(parent) {
    // A click on the prefix falls through to the box, which focuses the editor.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setExcludedFromAccessibility(true);
  }

  // Search wins over a text; with neither, the prefix hides itself. The key is set for a text
  // prefix only.
  void set(bool search, std::optional<QString> text) {
    search_ = search;
    text_ = std::move(text);
    setKey(!search_ && text_ ? QStringLiteral("tlTextField.prefix") : QString());
    setVisible(search_ || text_);
    update();
  }

  // The room taken from the box's left edge, 0 without a prefix. A text 20.4 px wide gives 12 +
  // 20.4 + 8 + 1 + 8 = 49.4, so 50; shorter texts still get at least 40.
  int preferredWidth() const {
    if (search_) return 12 + TalvioIcons::controlSize + 8;
    if (!text_) return 0;
    const double width = 12 + textWidth(*text_, TalvioTypography::body()) + 8 + 1 + 8;
    return std::max(40, int(std::ceil(width)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto c = colors();
    const QColor muted = isEnabled() ? c.inkMuted : withAlphaFactor(c.inkMuted, disabledAlpha);
    if (search_) {
      TalvioIcons::paint(painter, QRectF(12, 0, TalvioIcons::controlSize, height()), tlIcon("search"), muted);
      return;
    }
    if (!text_) return;
    const double w = textWidth(*text_, TalvioTypography::body());
    drawTextLine(painter, QRectF(12, 0, w + 1, height()), *text_, TalvioTypography::body(), muted);
    // The divider stands 8 after the text, as counted in preferredWidth; change the two together.
    const double x = 12 + w + 8;
    painter.fillRect(QRectF(x, (height() - 24) / 2.0, 1, 24), c.border);
  }

 private:
  bool search_ = false;
  std::optional<QString> text_;
};

// The outlined box that holds the prefix and the editor; the focus ring goes around it.
class TlTextField::Field final : public KitWidget {
 public:
  explicit Field(TlTextField* owner) : KitWidget(owner), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto c = colors();
    QColor line = c.borderStrong;
    // Disabled wins over an error and an error over focus, so a field with an error keeps the
    // danger colour while it is edited.
    if (!owner_->enabled_) {
      line = withAlphaFactor(c.borderStrong, disabledAlpha);
    } else if (owner_->hasError()) {
      line = c.danger;
    } else if (owner_->fieldHasFocus()) {
      line = c.focus;
    }
    // The pen is centred on its path: half a pixel in keeps the 1 px line inside the widget, and
    // the radius shrinks by the same half.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(line, 1));
    painter.setBrush(c.surface);
    painter.drawRoundedRect(box, radius - 0.5, radius - 0.5);
  }

  // Catches clicks in the box beside the editor, such as on its insets.
  void mousePressEvent(QMouseEvent*) override {
    if (owner_->enabled_) owner_->editor_->setFocus(Qt::MouseFocusReason);
  }

 private:
  TlTextField* owner_;
};

TlTextField::TlTextField(QWidget* parent) : KitWidget(parent) {
  field_ = new Field(this);
  prefix_ = new Prefix(field_);
  prefix_->hide();
  editor_ = new QLineEdit(field_);
  editor_->setFrame(false);
  editor_->setStyle(bulletStyle());
  editor_->setFont(TalvioTypography::body().font());
  editor_->setAttribute(Qt::WA_MacShowFocusRect, false);
  // Focus given to the outer widget goes on to the editor.
  setFocusProxy(editor_);
  setFocusPolicy(Qt::StrongFocus);
  // The editor is the node that takes the focus, inside the field's node.
  addAccessiblePart(field_);
  field_->addAccessiblePart(editor_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  ring_ = new FocusRing(field_, {radius, false, 1, false});
  // textEdited comes from the user's edits, not from setText in code, so a text set by the program
  // does not call onChanged_ back.
  connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) {
    notifyAccessibleChange();
    if (onChanged_) onChanged_(text);
  });
  connect(editor_, &QLineEdit::returnPressed, this, [this] {
    if (onSubmitted_) onSubmitted_(editor_->text());
  });
  // The outline follows the editor's focus.
  class FocusWatch final : public QObject {
   public:
    explicit FocusWatch(QWidget* field) : QObject(field), field_(field) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) field_->update();
      // The filter only watches; false lets the editor handle the event itself.
      return false;
    }
    QWidget* field_;
  };
  editor_->installEventFilter(new FocusWatch(field_));
  // Even an empty set picks up the default that turns off automatic capitals.
  setInputMethodHints({});
  applyEditorLook();
  relayout();
}

void TlTextField::setLabel(const QString& label) {
  label_ = label;
  relayout();
}

void TlTextField::setSemanticsLabel(const QString& label) {
  semanticsLabel_ = label;
  editor_->setAccessibleName(accessibleLabel());
  notifyAccessibleChange();
}

void TlTextField::setHint(std::optional<QString> hint) {
  hint_ = std::move(hint);
  editor_->setPlaceholderText(hint_.value_or(QString()));
}

void TlTextField::setHelper(std::optional<QString> helper) {
  helper_ = std::move(helper);
  relayout();
}

void TlTextField::setError(std::optional<QString> error) {
  // Compared before error_ is overwritten: a new or changed error is announced, while the same
  // text set again, or a cleared error, stays silent.
  const bool news = error && error != error_;
  error_ = std::move(error);
  relayout();
  notifyAccessibleChange();
  if (news && isVisible()) announce(this, *error_);
}

void TlTextField::setObscure(bool obscure) {
  obscure_ = obscure;
  editor_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
  // Must follow both lines above: it adds or strips the password hints by obscure_, and puts back
  // the no-capitals hint, which setEchoMode clears for normal text.
  setInputMethodHints(editor_->inputMethodHints());
}

void TlTextField::setSize(TlTextFieldSize size) {
  size_ = size;
  relayout();
}

void TlTextField::setPrefixText(std::optional<QString> prefix) {
  prefixText_ = std::move(prefix);
  relayout();
}

void TlTextField::setSearch(bool search) {
  search_ = search;
  relayout();
}

// The editor is disabled as a widget, while the outline, the label and the line below fade by
// reading enabled_.
void TlTextField::setFieldEnabled(bool enabled) {
  enabled_ = enabled;
  editor_->setEnabled(enabled);
  setCursor(enabled ? Qt::IBeamCursor : Qt::ForbiddenCursor);
  applyEditorLook();
  update();
  field_->update();
}

void TlTextField::setInputMethodHints(Qt::InputMethodHints hints) {
  // Passwords get no suggestions, corrections or capitals; nothing is capitalised by default.
  constexpr Qt::InputMethodHints secret = Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
  hints |= Qt::ImhNoAutoUppercase;
  if (obscure_) {
    hints |= secret;
  } else {
    // Strips the password hints even if the caller passed them, so they do not linger once the
    // text is shown again.
    hints &= ~secret;
  }
  editor_->setInputMethodHints(hints);
}

void TlTextField::setValidator(const QValidator* validator) { editor_->setValidator(validator); }

bool TlTextField::fieldHasFocus() const { return editor_->hasFocus(); }

// An error takes the helper's place, and the helper returns when the error is cleared. A search
// field shows neither, though both stay stored.
std::optional<QString> TlTextField::shownLine() const {
  if (search_) return std::nullopt;
  return error_ ? error_ : helper_;
}

// Also the top edge of the box in relayout, so a search field's box starts at 0.
int TlTextField::labelBlockHeight() const {
  if (search_) return 0;
  return int(std::ceil(labelStyle().lineHeight())) + kTextFieldGap;
}

// Without a line no space is reserved, so the field grows when the first helper or error appears.
int TlTextField::lineBlockHeight() const {
  if (!shownLine()) return 0;
  return kTextFieldGap + int(std::ceil(TalvioTypography::small().lineHeight()));
}

QRect TlTextField::fieldRect() const { return field_->geometry(); }

// Runs after each change to sizes or spoken texts, and from resizeEvent, because the children's
// widths follow this widget's width.
void TlTextField::relayout() {
  // The editor takes the focus: it speaks the field's label, and its error or
  // helper line as its description, so the error is tied to the field.
  editor_->setAccessibleName(accessibleLabel());
  editor_->setAccessibleDescription(shownLine().value_or(QString()));
  setAccessibleDescription(shownLine().value_or(QString()));
  const int h = textFieldHeight(size_);
  field_->setGeometry(0, labelBlockHeight(), width(), h);
  // Must come before preferredWidth, which measures what set has stored.
  prefix_->set(search_, search_ ? std::nullopt : prefixText_);
  const int prefixWidth = prefix_->preferredWidth();
  prefix_->setGeometry(0, 0, prefixWidth, h);
  // A prefix brings its own insets; without one the text starts at 12. The editor is centred in
  // height: in a box 48 high it sits at (48 - 22) / 2 = 13.
  const int left = prefixWidth > 0 ? prefixWidth : 12;
  editor_->setGeometry(left, (h - lineHeight) / 2, std::max(0, width() - left - 12), lineHeight);
  updateGeometry();
  update();
}

void TlTextField::applyEditorLook() {
  const auto c = colors();
  QPalette p = editor_->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const double factor = group == QPalette::Disabled ? disabledAlpha : 1.0;
    p.setColor(group, QPalette::Text, withAlphaFactor(c.ink, factor));
    p.setColor(group, QPalette::PlaceholderText, withAlphaFactor(c.inkMuted, factor));
    // The editor paints no background of its own, so the surface drawn by the box shows through.
    p.setColor(group, QPalette::Base, Qt::transparent);
    p.setColor(group, QPalette::Window, Qt::transparent);
  }
  // This sends a palette change to the editor, not to this widget, so changeEvent does not call
  // back here in a loop.
  editor_->setPalette(p);
}

void TlTextField::changeEvent(QEvent* event) {
  // The theme scope replaces palettes on every step of a theme switch.
  if (event->type() == QEvent::PaletteChange) applyEditorLook();
  KitWidget::changeEvent(event);
}

QSize TlTextField::sizeHint() const { return {280, labelBlockHeight() + textFieldHeight(size_) + lineBlockHeight()}; }

// The height equals that of sizeHint, so only the width can give way.
QSize TlTextField::minimumSizeHint() const { return {120, sizeHint().height()}; }

void TlTextField::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  relayout();
}

void TlTextField::showEvent(QShowEvent* event) {
  KitWidget::showEvent(event);
  // Runs on every show, so an autofocus field takes the focus again each time it reappears.
  if (autofocus_ && enabled_) editor_->setFocus(Qt::OtherFocusReason);
}

void TlTextField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = colors();
  const double factor = enabled_ ? 1.0 : disabledAlpha;
  if (!search_) {
    const TextStyle style = labelStyle();
    drawTextLine(painter, QRectF(0, 0, width(), style.lineHeight()), label_, style, withAlphaFactor(c.ink, factor));
  }
  if (const auto line = shownLine()) {
    const TextStyle style = TalvioTypography::small();
    // QRect::bottom() is top + height - 1, so 1 is added to reach the true lower edge.
    const double top = field_->geometry().bottom() + 1 + kTextFieldGap;
    drawTextLine(painter, QRectF(0, top, width(), style.lineHeight()), *line, style,
                 withAlphaFactor(error_ ? c.danger : c.inkMuted, factor));
  }
}

// A search field paints no label and speaks semanticsLabel_ instead. Otherwise a prefix is joined
// on: "Phone" with "+1" is spoken as "Phone, +1".
QString TlTextField::accessibleLabel() const {
  if (search_) return semanticsLabel_;
  if (prefixText_) return label_ + QStringLiteral(", ") + *prefixText_;
  return label_;
}

QString TlTextField::accessibleValue() const {
  // One bullet for each UTF-16 unit tells the length of a password but not its text.
  if (obscure_) return QString(editor_->text().size(), bullet);
  return editor_->text();
}

QAccessible::State TlTextField::accessibleState() const {
  QAccessible::State state = KitWidget::accessibleState();
  // setFieldEnabled does not disable the outer widget, so the state is taken from enabled_.
  state.disabled = !enabled_;
  return state;
}

}  // namespace talvio
