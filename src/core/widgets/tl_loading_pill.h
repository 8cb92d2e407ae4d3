#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

class TlSpinner;

// The kit's small "still loading" note: a spinner and a label in a centred
// rounded pill. One live node for assistive technology, labelled by the label.
class TlLoadingPill : public KitWidget {
  Q_OBJECT

 public:
  explicit TlLoadingPill(QString label, QWidget* parent = nullptr);

  QString label() const { return label_; }
  TlSpinner* spinner() const { return spinner_; }
  // The pill's box, centred in the widget.
  QRectF pillRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override { return label_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString label_;
  TlSpinner* spinner_;
  QColor spinnerColor_;
};

}  // namespace talvio
