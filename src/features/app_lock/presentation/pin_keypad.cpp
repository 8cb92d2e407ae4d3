/*
 * Builds the PIN keypad from round keys placed by hand in a fixed grid. The keys are created once;
 * setParams then hands each one a new action, and an empty action is what turns a key off. A tap
 * runs the caller's callback directly, and the keypad itself keeps no typed digits.
 */
#include "features/app_lock/presentation/pin_keypad.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/widgets/tl_tap_target.h"
#include "l10n/app_localizations.h"

#include <QPainter>
#include <QPainterPath>

namespace talvio {

namespace {
constexpr int keySize = 72;
constexpr int columnWidth = 264;
constexpr int kPinKeypadRowGap = 16;
constexpr int kPinKeypadIconSize = 28;
constexpr double inactiveOpacity = 0.45;

// Returns a reference into a static table, so the index must be 0 to 9.
const QString& digitText(int digit) {
  static const QString digits[] = {
      QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
      QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
  };
  return digits[digit];
}
}  // namespace

// One round key: a digit on a bordered surface circle, or an icon on a bare one.
class PinKeypad::Key final : public TlTapTarget {
 public:
  using Label = QString (AppLocalizations::*)() const;

  // A key has either a digit or an icon; an empty digit is what selects the icon drawing and the
  // translated label.
  Key(QString digit, QString icon, QWidget* parent)
      : TlTapTarget(parent, FocusRingOptions{999, false, 2, true}), digit_(std::move(digit)), icon_(std::move(icon)) {
    setFixedSize(keySize, keySize);
    setInertCursor(Qt::ArrowCursor);
  }

  // The action is replaced on each call, but a null label or an empty icon keeps the earlier one.
  // That lets digit keys and the hidden biometric key be updated with an action alone.
  void set(std::function<void()> action, Label label = nullptr, QString icon = {}) {
    if (label) label_ = label;
    if (!icon.isEmpty() && icon != icon_) {
      icon_ = std::move(icon);
      update();
    }
    setOnTap(std::move(action));
  }

  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  // The label is kept as a pointer to a member function and called here, so the text comes from
  // the current localizations each time.
  QString accessibleLabel() const override {
    if (!digit_.isEmpty()) return digit_;
    return label_ ? (texts().*label_)() : QString();
  }
  QAccessible::State accessibleState() const override {
    QAccessible::State state;
    state.disabled = !interactive();
    return state;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const TalvioColors c = colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect());
    if (!digit_.isEmpty()) {
      // The opacity stays set for the rest of the painting, so circle, border and digit fade
      // together. Icon keys do not fade.
      if (!interactive()) painter.setOpacity(inactiveOpacity);
      painter.setPen(Qt::NoPen);
      painter.setBrush(c.surface);
      painter.drawEllipse(circle);
      paintHighlight(painter, circle, keySize / 2.0);
      painter.setPen(QPen(c.border, 1));
      painter.setBrush(Qt::NoBrush);
      // The half-pixel inset keeps the 1 px border inside the widget.
      painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
      TextStyle style = TalvioTypography::body();
      style.size = 28;
      style.weight = 500;
      style.height = 1.0;
      drawTextLine(painter, circle, digit_, style, c.ink, Qt::AlignCenter);
    } else {
      paintHighlight(painter, circle, keySize / 2.0);
      TalvioIcons::paint(painter, circle, icon_, c.ink, kPinKeypadIconSize);
    }
  }

 private:
  QString digit_;
  QString icon_;
  Label label_ = nullptr;
};

PinKeypad::PinKeypad(QWidget* parent) : QWidget(parent) {
  for (int d = 0; d <= 9; ++d) {
    // Created in order 0 to 9, so that digits_[d] is the key for digit d; place and setParams rely
    // on it.
    auto* key = new Key(digitText(d), {}, this);
    key->setKey(QStringLiteral("pin.key.") + digitText(d));
    digits_.push_back(key);
  }
  biometric_ = new Key({}, tlIcon("fingerprint"), this);
  biometric_->setKey(QStringLiteral("pin.biometric"));
  delete_ = new Key({}, tlIcon("backspace"), this);
  delete_->setKey(QStringLiteral("pin.delete"));
  setFixedSize(sizeHint());
  place();
  setParams({});
}

// Four rows and three gaps: 4 * 72 + 3 * 16 = 336 px high.
QSize PinKeypad::sizeHint() const { return {columnWidth, 4 * keySize + 3 * kPinKeypadRowGap}; }

void PinKeypad::place() {
  // The left edges of the columns are (264 - 72) / 2 = 96 px apart, at 0, 96 and 192, so the last
  // key ends at 264.
  const int step = (columnWidth - keySize) / 2;
  auto at = [&](QWidget* key, int row, int column) { key->move(column * step, row * (keySize + kPinKeypadRowGap)); };
  // Digit 6 gives row 5 / 3 = 1 and column 5 % 3 = 2. Zero does not fit this formula and is placed
  // in the last row below.
  for (int d = 1; d <= 9; ++d) at(digits_[d], (d - 1) / 3, (d - 1) % 3);
  at(biometric_, 3, 0);
  at(digits_[0], 3, 1);
  at(delete_, 3, 2);
}

// Describes the whole keypad anew: whatever the caller leaves out of the params is switched off,
// not kept from the previous call.
void PinKeypad::setParams(Params params) {
  params_ = std::move(params);
  for (int d = 0; d <= 9; ++d) {
    std::function<void()> action;
    // The action owns a copy of the callback and does not read params_, which a handler may
    // replace by calling setParams.
    if (params_.enabled && params_.onDigit) action = [onDigit = params_.onDigit, d] { onDigit(digitText(d)); };
    digits_[d]->set(std::move(action));
  }
  std::function<void()> remove;
  if (params_.enabled && params_.onDelete) remove = params_.onDelete;
  delete_->set(std::move(remove), &AppLocalizations::pinDeleteLastDigit);
  // Hiding the key leaves its place empty; the other keys have fixed positions and do not move.
  biometric_->setVisible(params_.biometric.has_value());
  if (params_.biometric) {
    const bool face = params_.biometric->face;
    biometric_->set(params_.biometric->onPressed,
                    face ? &AppLocalizations::pinUnlockWithFace : &AppLocalizations::pinUnlockWithFingerprint,
                    face ? tlIcon("face-id") : tlIcon("fingerprint"));
  } else {
    biometric_->set({});
  }
}

TlTapTarget* PinKeypad::keyNamed(const QString& key) const { return findChild<TlTapTarget*>(key); }

}  // namespace talvio
