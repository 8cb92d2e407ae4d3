#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

// A system event in a thread ("Anna added Ben"): a centred muted line.
// The mouse cursor is left to what lies below.
class TlThreadLine : public KitWidget {
  Q_OBJECT

 public:
  explicit TlThreadLine(QString label, QWidget* parent = nullptr);

  QString label() const { return label_; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override { return label_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
};

}  // namespace talvio
