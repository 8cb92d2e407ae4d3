#pragma once

#include "core/widgets/kit_widget.h"
#include "features/calls/domain/call.h"

#include <QColor>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace talvio {

class AppLocalizations;
class FocusRing;

// The call surfaces' own dark palette, whatever the theme.
namespace CallPalette {
inline const QColor navy{0xFF06284D};
inline const QColor videoBlack{0xFF0A0F15};
inline const QColor grey{0xFFA9B6C6};
inline const QColor light{0xFFEDF2F7};
inline const QColor teal{0xFF4FD0C8};
inline const QColor red{0xFFB42D24};
inline const QColor scrim{0x10, 0x1A, 0x26, 0x80};
inline const QColor placeholder{0xFF1E2835};
inline const QColor selfViewBorder{0xFF, 0xFF, 0xFF, 0x66};
// A pill's fill over the navy surfaces.
inline const QColor pill{0xFF, 0xFF, 0xFF, 0x24};
// Behind text over a video, whatever the picture: light text on a white
// frame under it still reads above 6:1.
inline const QColor videoScrim{0x0A, 0x0F, 0x15, 0xB3};
}  // namespace CallPalette

// One round control of a call: a tone-coloured circle with an icon and the
// label under it. Without an action it is disabled and drawn at 40 %.
struct CallControl {
  QString label;
  QString icon;
  CallControlTone tone = CallControlTone::off;
  std::function<void()> onPressed;
  QString key;
  // The icon drawn as a handset hung up (turned 135°).
  bool hangUpIcon = false;
  // Announced as a toggle when set.
  std::optional<bool> toggled = std::nullopt;
};

class CallControlButton final : public KitWidget {
  Q_OBJECT

 public:
  explicit CallControlButton(CallControl control, QWidget* parent = nullptr);

  const CallControl& control() const { return control_; }
  bool enabledControl() const { return static_cast<bool>(control_.onPressed); }
  QSize sizeHint() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return control_.label; }
  QAccessible::State accessibleState() const override;
  bool accessiblePress() override;

  static constexpr int diameter = 56;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CallControl control_;
  FocusRing* ring_ = nullptr;
};

// The controls in one centred row.
QWidget* callControlRow(const std::vector<CallControl>& controls);

// A text in a fixed colour of the call palette.
QLabel* callLabel(const QString& text, int size, int weight, const QColor& color,
                  Qt::Alignment alignment = Qt::AlignHCenter, int maxLines = 1);

// A rounded pill with an icon (or a spinner) and a text, on `fill`
// (CallPalette::videoScrim where it lies over a video).
QWidget* callPill(const QString& text, const QString& icon, const QString& key, bool spinner = false,
                  const QColor& fill = CallPalette::pill);

// A status line: the text, with animated dots when asked, announced as it changes when live.
QWidget* callStatusLine(const QString& text, bool dots, bool live, const QColor& color, int size = 15,
                        const QString& key = {});

// A video's stand-in while its view does not exist: the icon (40, grey), 8
// pixels, the label (15, grey), centred on the placeholder colour; announced as
// one image with `semanticsLabel`.
QWidget* callVideoPlaceholder(const QString& icon, const QString& label, const QString& semanticsLabel);

// The peer's camera is off: on deep navy, the peer's avatar and, 12 pixels
// below, a crossed-out camera with "<first name> turned off the camera".
// Key "call.remoteCameraOff".
QWidget* callRemoteCameraOff(const QString& name, const AppLocalizations& texts);

// The self view's content when its camera does not show: a crossed-out camera
// (24), 4 pixels, "Camera off" (a camera is there) or "No camera found" (12,
// semibold) in `textColor`.
QWidget* callSelfViewOff(bool cameraAvailable, const QColor& textColor, const AppLocalizations& texts);

// "You" (12, semibold, tabular figures) in `textColor`, shown in the self view
// until the own camera's view exists.
QWidget* callSelfViewWaiting(const QColor& textColor, const AppLocalizations& texts);

// The own camera's small tile in a video call: `size`, rounded by `radius`, on
// video black with a 1-pixel translucent white border, `content` centred and
// clipped to the rounded shape; announced as one image with `label`. Key
// "call.selfView".
QWidget* callSelfViewTile(QWidget* content, QSize size, int radius, const QString& label);

}  // namespace talvio
