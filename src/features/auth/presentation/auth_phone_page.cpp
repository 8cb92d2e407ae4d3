/*
 * Stacks the given widgets in one column on a page, puts that page in a scroll view and lets the
 * scroll view fill the widget edge to edge.
 */
#include "features/auth/presentation/auth_phone_page.h"

#include "core/widgets/tl_scroll.h"

#include <QVBoxLayout>

namespace talvio {

AuthPhonePage::AuthPhonePage(const std::vector<QWidget*>& children, QMargins padding, QWidget* parent)
    : QWidget(parent) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(padding);
  column->setSpacing(0);
  for (QWidget* child : children) {
    if (child) {
      // The layout gives the child to the page, which deletes it from then on.
      column->addWidget(child);
    } else {
      column->addStretch(1);
    }
  }
  auto* scroll = new TlScrollView;
  scroll->setPage(page);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
}

QWidget* AuthPhonePage::gap(int height) {
  auto* spacer = new QWidget;
  spacer->setFixedHeight(height);
  return spacer;
}

}  // namespace talvio
