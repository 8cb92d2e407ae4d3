/*
 * Offers a painted heading that takes its title at construction and gives the same text to
 * assistive technology.
 */
#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

// A small heading inside a people list.
class TlPeopleListHeader : public KitWidget {
  Q_OBJECT

 public:
  explicit TlPeopleListHeader(QString title, QWidget* parent = nullptr);

  QString title() const { return title_; }

  QSize sizeHint() const override;
  // A width of 32 is just the two side insets, so the title can be squeezed out completely while
  // the height stays fixed.
  QSize minimumSizeHint() const override { return {32, sizeHint().height()}; }
  QAccessible::Role accessibleRole() const override { return QAccessible::Heading; }
  QString accessibleLabel() const override { return title_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
};

}  // namespace talvio
