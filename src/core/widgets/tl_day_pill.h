#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

// The date separator of a thread: the day in a rounded `surface-sunken` box.
// Announced as a heading; the thread centres it.
class TlDayPill : public KitWidget {
  Q_OBJECT

 public:
  explicit TlDayPill(QString label, QWidget* parent = nullptr);

  QString label() const { return label_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  QAccessible::Role accessibleRole() const override { return QAccessible::Heading; }
  QString accessibleLabel() const override { return label_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
};

}  // namespace talvio
