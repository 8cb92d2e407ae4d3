#pragma once

#include "core/widgets/tl_tap_target.h"

#include <QColor>
#include <QString>

#include <functional>

namespace talvio {

// The small text button of media bubbles ("Cancel", "Try again", "Remove",
// "Open in Maps"): 13 px semibold in the given colour, underlined on request,
// at least 40 px tall in two-pane layouts and 44 otherwise; one button for
// assistive technology.
class BubbleLink final : public TlTapTarget {
  Q_OBJECT
 public:
  BubbleLink(QString label, QColor color, std::function<void()> onTap, bool underline, QString key,
             QWidget* parent = nullptr);

  const QString& label() const { return label_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return label_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  QColor color_;
  bool underline_;
};

}  // namespace talvio
