#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

class TlText;

// The administrator's reason for a rejected request: "Reason" above the
// reason text on the auth card, read as one node.
class ReasonCard final : public KitWidget {
  Q_OBJECT

 public:
  explicit ReasonCard(QString reason, QWidget* parent = nullptr);

  QString reason() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QString accessibleLabel() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TlText* label_ = nullptr;
  TlText* text_ = nullptr;
};

}  // namespace talvio
