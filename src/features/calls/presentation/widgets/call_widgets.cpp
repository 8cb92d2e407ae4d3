/*
 * Builds the pieces a call screen is put together from: round control buttons, text lines, status
 * pills, and the placeholders and tile for video. CallControlButton paints itself from one
 * CallControl and runs its action on mouse, keyboard or assistive input. The free functions return
 * new widgets without a parent, so the caller has to place them in a layout or own them. Private
 * painted widgets below supply the backgrounds, glyphs and borders, and callLabel sets the text
 * for nearly all of them.
 */
#include "features/calls/presentation/widgets/call_widgets.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_dots_text.h"
#include "core/widgets/tl_spinner.h"
#include "l10n/app_localizations.h"
#include "l10n/call_texts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace talvio {

namespace {

// Space for the label under the circle; sizeHint reserves it and paintEvent draws into it, so both
// must use the same values.
constexpr int kCallControlLabelGap = 8;
constexpr int kCallControlLabelHeight = 18;

struct CallToneColors {
  QColor fill;
  QColor icon;
};

CallToneColors callToneColors(CallControlTone tone) {
  switch (tone) {
    case CallControlTone::off:
      return {QColor(255, 255, 255, 0x24), Qt::white};
    case CallControlTone::on:
      return {Qt::white, CallPalette::navy};
    case CallControlTone::accept:
      return {CallPalette::teal, CallPalette::navy};
    case CallControlTone::end:
      return {CallPalette::red, Qt::white};
  }
  // Reached only by a value that has no case above; it still gives a readable pair.
  return {Qt::white, Qt::black};
}

}  // namespace

CallControlButton::CallControlButton(CallControl control, QWidget* parent)
    : KitWidget(parent), control_(std::move(control)) {
  setKey(control_.key);
  setAccessibleName(control_.label);
  setToolTip(control_.label);
  // A disabled control drops out of the tab order and keeps the plain arrow, matching the disabled
  // state reported to assistive technology.
  setFocusPolicy(enabledControl() ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(enabledControl() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  ring_ = new FocusRing(this, FocusRingOptions{.radius = diameter / 2.0});
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CallControlButton::sizeHint() const {
  // At least 72 wide so the label has room even under a smaller circle. A diameter of 56 would
  // give 72 by 82, that is 56 + 8 + 18 high.
  return {std::max(diameter, 72), diameter + kCallControlLabelGap + kCallControlLabelHeight};
}

QAccessible::State CallControlButton::accessibleState() const {
  QAccessible::State state = KitWidget::accessibleState();
  state.disabled = !enabledControl();
  // Without a toggled value the button is a plain action and must not be announced as a checkbox;
  // with one, false still means checkable, just unchecked.
  if (control_.toggled) {
    state.checkable = true;
    state.checked = *control_.toggled;
  }
  return state;
}

bool CallControlButton::accessiblePress() {
  if (!enabledControl()) return false;
  control_.onPressed();
  return true;
}

void CallControlButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Set before any drawing, so the circle, icon and label all fade together.
  if (!enabledControl()) painter.setOpacity(0.4);
  const CallToneColors tone = callToneColors(control_.tone);
  // Centred across the width and flush with the top; a 56 circle in a 72 wide button starts at x =
  // 8.
  const QRectF circle((width() - diameter) / 2.0, 0, diameter, diameter);
  painter.setPen(Qt::NoPen);
  painter.setBrush(tone.fill);
  painter.drawEllipse(circle);
  if (control_.hangUpIcon) {
    painter.save();
    // The origin moves to the circle's centre first, so the rotation turns the phone glyph in
    // place and the 24 pixel box around zero stays centred. Restoring afterwards keeps the label
    // below upright and in widget coordinates.
    painter.translate(circle.center());
    painter.rotate(135);
    TalvioIcons::paint(painter, QRectF(-12, -12, 24, 24), tlIcon("phone"), tone.icon, 24);
    painter.restore();
  } else {
    TalvioIcons::paint(painter, circle, control_.icon, tone.icon, 24);
  }
  QFont font = TalvioTypography::small().font();
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(0, diameter + kCallControlLabelGap, width(), kCallControlLabelHeight),
                   Qt::AlignHCenter | Qt::AlignTop, control_.label);
}

void CallControlButton::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go outside the button cancels the press. The whole rect counts as the target,
  // including the label and the space beside the circle.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && enabledControl()) {
    // The action may destroy this button and control_ with it. The local copy keeps the callable
    // alive while it runs, and no member may be touched afterwards.
    const auto action = control_.onPressed;
    action();
    return;
  }
  KitWidget::mouseReleaseEvent(event);
}

void CallControlButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
      enabledControl()) {
    // Copied for the same reason as in mouseReleaseEvent. Other keys, and these keys on a disabled
    // control, go on to the base class.
    const auto action = control_.onPressed;
    action();
    return;
  }
  KitWidget::keyPressEvent(event);
}

// Equal stretches at both ends keep the buttons centred as a group, 24 pixels apart, in the order
// given. Each button takes its own copy of its control, so the vector need not outlive the call.
QWidget* callControlRow(const std::vector<CallControl>& controls) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(24);
  line->addStretch(1);
  for (const CallControl& control : controls) line->addWidget(new CallControlButton(control));
  line->addStretch(1);
  return row;
}

QLabel* callLabel(const QString& text, int size, int weight, const QColor& color, Qt::Alignment alignment,
                  int maxLines) {
  auto* label = new QLabel(text);
  QFont font = TalvioTypography::body().font();
  // The size is in pixels, not points, so it replaces the size of the body font.
  font.setPixelSize(size);
  font.setWeight(static_cast<QFont::Weight>(weight));
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setAlignment(alignment);
  label->setWordWrap(maxLines > 1);
  // Keeps Qt from guessing at rich text, so a name containing markup is shown literally.
  label->setTextFormat(Qt::PlainText);
  return label;
}

namespace {

// The pill's rounded translucent background.
class CallPillFrame final : public QWidget {
 public:
  explicit CallPillFrame(QColor fill) : fill_(fill) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    // A radius of half the height turns both ends into semicircles whatever the text's height; a
    // 32 high pill gets a radius of 16.
    painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
  }

 private:
  QColor fill_;
};

// A fixed icon of the pill.
class CallPillIcon final : public QWidget {
 public:
  explicit CallPillIcon(QString icon) : icon_(std::move(icon)) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TalvioIcons::paint(painter, rect(), icon_, CallPalette::light, 16);
  }

 private:
  QString icon_;
};

}  // namespace

// The spinner takes the icon's place at the same 16 pixels, so icon is ignored when spinner is
// true and the text does not shift between the two forms.
QWidget* callPill(const QString& text, const QString& icon, const QString& key, bool spinner, const QColor& fill) {
  auto* pill = new CallPillFrame(fill);
  pill->setObjectName(key);
  pill->setAccessibleName(text);
  auto* line = new QHBoxLayout(pill);
  line->setContentsMargins(12, 6, 12, 6);
  line->setSpacing(8);
  if (spinner) {
    auto* spin = new TlSpinner(16);
    spin->setArcColor(CallPalette::light);
    spin->setTrackColor(QColor(255, 255, 255, 0x33));
    line->addWidget(spin);
  } else {
    line->addWidget(new CallPillIcon(icon));
  }
  line->addWidget(callLabel(text, 13, 600, CallPalette::light));
  // Holds the pill at its content's size; otherwise a surrounding layout could stretch the
  // background well past the text.
  pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return pill;
}

// Returns one of two widget types depending on dots. Both carry the key as object name and the
// plain text as accessible name, so callers should rely on those and not on the class.
QWidget* callStatusLine(const QString& text, bool dots, bool live, const QColor& color, int size, const QString& key) {
  TextStyle style = TalvioTypography::body().tabular();
  style.size = size;
  if (dots) {
    auto* animated = new TlDotsText(text);
    animated->setStyle(style.withColor(color));
    animated->setObjectName(key);
    animated->setLiveRegion(live);
    animated->setAccessibleName(text);
    return animated;
  }
  QLabel* label = callLabel(text, size, 400, color);
  label->setObjectName(key);
  label->setAccessibleName(text);
  return label;
}

namespace {

// A glyph of the set at a fixed size and colour; decoration only.
class CallGlyph final : public QWidget {
 public:
  CallGlyph(QString icon, int size, QColor color) : icon_(std::move(icon)), size_(size), color_(color) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TalvioIcons::paint(painter, rect(), icon_, color_, size_);
  }

 private:
  QString icon_;
  int size_;
  QColor color_;
};

// One image for assistive technology (what is inside has no nodes of its own),
// on a fill of the call palette.
class CallImageNode : public KitWidget {
 public:
  CallImageNode(const QString& label, QColor fill) : fill_(fill) { setAccessibleName(label); }
  QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }

 protected:
  // The temporary painter lives until the end of the statement, so it is closed before the handler
  // returns.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), fill_); }

 private:
  QColor fill_;
};

// The self view's frame: rounded, on video black, a translucent white border.
class CallSelfViewFrame final : public CallImageNode {
 public:
  // The base fill is transparent because paintEvent here replaces the base's and draws its own
  // rounded black.
  CallSelfViewFrame(const QString& label, int radius) : CallImageNode(label, Qt::transparent), radius_(radius) {}

 protected:
  // The mask clips child widgets too; without it, rectangular video content would cover the
  // rounded corners. It is computed from the current rect, so it has to be rebuilt on every
  // resize.
  void resizeEvent(QResizeEvent* event) override {
    CallImageNode::resizeEvent(event);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The same half pixel inset as CallSelfViewBorder, so the fill and the border follow one
    // outline.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CallPalette::videoBlack);
    painter.drawRoundedRect(box, radius_, radius_);
  }
 private:
  int radius_;
};

// Paints the self view's border above its content.
class CallSelfViewBorder final : public QWidget {
 public:
  // A widget of its own because children paint over their parent: a border drawn by the frame
  // would vanish under the video. It lets mouse events through, so it does not block what lies
  // beneath.
  CallSelfViewBorder(int radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(CallPalette::selfViewBorder, 1));
    painter.setBrush(Qt::NoBrush);
    // A one pixel pen is centred on its path; half a pixel inward, the line fills the outermost
    // pixel row instead of being cut in half by the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, radius_, radius_);
  }

 private:
  int radius_;
};

// Trimming first keeps a leading space from producing an empty result: "  Ann Lee" gives "Ann". A
// name without inner spaces comes back whole, and a blank one comes back empty.
QString callFirstName(const QString& name) {
  const QString trimmed = name.trimmed();
  for (qsizetype i = 0; i < trimmed.size(); ++i) {
    if (trimmed.at(i).isSpace()) return trimmed.left(i);
  }
  return trimmed;
}

}  // namespace

// The visible label and the announced one are separate: label is drawn, while semanticsLabel
// becomes the name of the whole image.
QWidget* callVideoPlaceholder(const QString& icon, const QString& label, const QString& semanticsLabel) {
  auto* node = new CallImageNode(semanticsLabel, CallPalette::placeholder);
  auto* column = new QVBoxLayout(node);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);
  column->addStretch(1);
  column->addWidget(new CallGlyph(icon, 40, CallPalette::grey), 0, Qt::AlignHCenter);
  QLabel* text = callLabel(label, 15, 400, CallPalette::grey, Qt::AlignHCenter, 2);
  column->addWidget(text);
  column->addStretch(1);
  return node;
}

QWidget* callRemoteCameraOff(const QString& name, const AppLocalizations& texts) {
  // Starts without a name because the sentence is built below; it then serves as both the
  // accessible name and the visible text.
  auto* page = new CallImageNode({}, CallPalette::navy);
  page->setObjectName(QStringLiteral("call.remoteCameraOff"));
  const QString line = texts.callRemoteCameraOff(callFirstName(name));
  page->setAccessibleName(line);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  column->addStretch(1);
  // The avatar gets the full name, while the sentence uses only the first part.
  column->addWidget(new TlAvatar(name, TlAvatarSize::call), 0, Qt::AlignHCenter);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch(1);
  row->addWidget(new CallGlyph(tlIcon("video-off"), 18, CallPalette::grey));
  QLabel* text = callLabel(line, 13, 400, CallPalette::grey, Qt::AlignHCenter, 2);
  text->setObjectName(QStringLiteral("call.remoteCameraOff.text"));
  row->addWidget(text);
  row->addStretch(1);
  column->addLayout(row);
  column->addStretch(1);
  return page;
}

// The wording tells a camera that is merely off from one that was not found. The text shares its
// object name with callSelfViewWaiting, so a lookup finds whichever of the two is showing.
QWidget* callSelfViewOff(bool cameraAvailable, const QColor& textColor, const AppLocalizations& texts) {
  const CallTexts& words = texts.calls();
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(4);
  column->addStretch(1);
  column->addWidget(new CallGlyph(tlIcon("video-off"), 24, textColor), 0, Qt::AlignHCenter);
  QLabel* text =
      callLabel(cameraAvailable ? words.cameraOff() : words.noCameraFound(), 12, 600, textColor, Qt::AlignHCenter, 2);
  text->setObjectName(QStringLiteral("call.selfView.text"));
  column->addWidget(text);
  column->addStretch(1);
  return box;
}

QWidget* callSelfViewWaiting(const QColor& textColor, const AppLocalizations& texts) {
  QLabel* you = callLabel(texts.calls().you(), 12, 600, textColor, Qt::AlignCenter);
  you->setObjectName(QStringLiteral("call.selfView.text"));
  return you;
}

// Takes ownership of content: the layout makes it a child of the tile, and it is deleted along
// with it.
QWidget* callSelfViewTile(QWidget* content, QSize size, int radius, const QString& label) {
  auto* tile = new CallSelfViewFrame(label, radius);
  tile->setObjectName(QStringLiteral("call.selfView"));
  tile->setFixedSize(size);
  auto* layout = new QVBoxLayout(tile);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  auto* border = new CallSelfViewBorder(radius, tile);
  // The border is in no layout, so this geometry is set once and holds only because the tile's
  // size is fixed. Code that resizes the tile must resize the border as well.
  border->setGeometry(QRect(QPoint(), size));
  // Keeps the border above the content in the stacking order.
  border->raise();
  return tile;
}

}  // namespace talvio
