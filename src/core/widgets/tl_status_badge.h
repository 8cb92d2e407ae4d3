#pragma once

#include "core/widgets/kit_widget.h"

#include <optional>

namespace talvio {

// The five tones of status pills, in this order.
enum class TlBadgeTone { success, warning, danger, neutral, info };

enum class TlAccountStatus { active, pendingApproval, notSignedIn, suspended, deactivated };

enum class TlDeviceStatus { thisDevice, pendingApproval };

// A pill holding an 8 px dot and a short status word in the tone's colours:
// an account status, a device status, or any label and tone.
class TlStatusBadge : public KitWidget {
  Q_OBJECT

 public:
  TlStatusBadge(QString label, TlBadgeTone tone, QWidget* parent = nullptr);
  explicit TlStatusBadge(TlAccountStatus status, QWidget* parent = nullptr);
  explicit TlStatusBadge(TlDeviceStatus status, QWidget* parent = nullptr);

  QString text() const { return text_; }
  TlBadgeTone tone() const { return tone_; }

  // The pill colour and the dot and text colour of a tone.
  static QColor pillColor(const TalvioColors& colors, TlBadgeTone tone);
  static QColor inkColor(const TalvioColors& colors, TlBadgeTone tone);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  TlBadgeTone tone_;
};

}  // namespace talvio
