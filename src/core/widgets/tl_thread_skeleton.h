#pragma once

#include "core/widgets/kit_widget.h"

#include <QSize>

#include <vector>

namespace talvio {

// What a thread shows while its first page loads: grey blocks shaped like
// received and sent bubbles, the last one at the bottom. One live node for
// assistive technology carrying `label`; its drawing is hidden.
class TlThreadSkeleton : public KitWidget {
  Q_OBJECT

 public:
  TlThreadSkeleton(QString label, bool wide, QWidget* parent = nullptr);

  // The block shapes, top to bottom.
  static const std::vector<QSize>& shapes(bool wide);
  // The blocks laid out in the widget, top to bottom (mirrored for right-to-left text).
  std::vector<QRectF> blockRects() const;

  QString label() const { return label_; }
  bool wide() const { return wide_; }

  QSize sizeHint() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
  QString accessibleLabel() const override { return label_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  bool wide_;
};

}  // namespace talvio
