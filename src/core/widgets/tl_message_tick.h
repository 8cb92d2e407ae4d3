#pragma once

#include "core/widgets/kit_widget.h"

#include <optional>

namespace talvio {

class TlSendingClock;

// The delivery state of the user's own message.
enum class TlMessageTick { sending, sent, read, failed };

// The spoken label of a tick: "Sending", "Sent", "Read", "Not sent".
QString tickLabel(TlMessageTick tick, const AppLocalizations& texts);

// The 16 px mark of a tick in a colour its container chooses: the animated
// sending clock (key "message.tick.sending"), a check, a double check or an
// alert circle. Announced by the tick's label alone.
class TlMessageTickMark : public KitWidget {
  Q_OBJECT

 public:
  static constexpr int markSize = 16;

  explicit TlMessageTickMark(TlMessageTick tick, QColor color, QWidget* parent = nullptr);
  // In a colour role of the nearest theme, read on every paint.
  TlMessageTickMark(TlMessageTick tick, ColorRole role, QWidget* parent = nullptr);

  TlMessageTick tick() const { return tick_; }
  // The colour drawn now.
  QColor color() const;
  // The icon of the set drawn for the tick; empty for the sending clock.
  static QString iconName(TlMessageTick tick);
  TlSendingClock* clock() const { return clock_; }

  QSize sizeHint() const override { return {markSize, markSize}; }
  QSize minimumSizeHint() const override { return sizeHint(); }
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override { return tickLabel(tick_, texts()); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TlMessageTick tick_;
  QColor color_;
  std::optional<ColorRole> role_;
  TlSendingClock* clock_ = nullptr;
};

}  // namespace talvio
