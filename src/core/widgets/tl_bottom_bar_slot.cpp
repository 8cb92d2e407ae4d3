/*
 * Wraps one child in a layout whose bottom margin is bottomViewInset, read once at construction.
 */
#include "core/widgets/tl_bottom_bar_slot.h"

#include <QVBoxLayout>

namespace talvio {

TlBottomBarSlot::TlBottomBarSlot(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, bottomViewInset());
  layout->addWidget(child_);
}

}  // namespace talvio
