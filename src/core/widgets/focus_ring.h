#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <optional>

class QWidget;

namespace talvio {

// Whether the application is in keyboard navigation: any key press turns it
// on, a mouse press or touch turns it off. Desktop programs start in it.
class FocusHighlight final : public QObject {
  Q_OBJECT

 public:
  static FocusHighlight& instance();

  bool keyboardMode() const { return keyboardMode_; }
  // For tests and for controls that know better.
  void setKeyboardMode(bool keyboard);

 Q_SIGNALS:
  void keyboardModeChanged(bool keyboard);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FocusHighlight();
  bool keyboardMode_ = true;
};

// The ring's shape: corner radius of the control, ring outside (or `inset`
// inside), `gap` between the control's edge and the ring (2, or 1 for text
// fields), and whether the ring shows only in keyboard navigation.
struct FocusRingOptions {
  double radius = 10;
  bool inset = false;
  double gap = 2;
  bool keyboardOnly = true;
};

// The kit's focus indicator for one control: a 2 px ring in `focus` around
// (or inside) the control while it or anything inside it has focus. Rings are
// painted by one overlay per window, so they can lie outside their control
// without changing its size; grab the window to see them. Owned by the control.
class FocusRing final : public QObject {
  Q_OBJECT

 public:
  FocusRing(QWidget* control, FocusRingOptions options = {});
  ~FocusRing() override;

  static constexpr double strokeWidth = 2;

  QWidget* control() const { return control_; }
  const FocusRingOptions& options() const { return options_; }
  void setOptions(FocusRingOptions options);
  // A focus state known to the caller in place of the real one; nullopt follows the real focus.
  void setFocused(std::optional<bool> focused);

  // The control or a widget inside it has input focus.
  bool hasFocus() const { return hasFocus_; }
  // The ring is shown now.
  bool isShown() const;
  // The ring's rectangle (the middle of its stroke is on its edge) in the control's coordinates.
  QRectF ringRect() const;
  double ringRadius() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onFocusChanged(QWidget* now);
  void refresh();
  void watchAncestors(bool watch);

  QPointer<QWidget> control_;
  // The window whose overlay paints the ring; it changes when the control moves to another window.
  QPointer<QWidget> window_;
  FocusRingOptions options_;
  std::optional<bool> focused_;
  bool hasFocus_ = false;
  bool watching_ = false;
  std::vector<QPointer<QWidget>> watched_;
};

}  // namespace talvio
