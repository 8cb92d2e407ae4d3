#include "core/widgets/kit_container.h"

#include <QAccessibleWidget>

namespace talvio {

namespace {

class ContainerAccessible final : public QAccessibleWidget {
 public:
  explicit ContainerAccessible(KitContainer* widget) : QAccessibleWidget(widget, widget->accessibleRole()) {}
  QAccessible::Role role() const override { return static_cast<KitContainer*>(widget())->accessibleRole(); }
};

QAccessibleInterface* containerFactory(const QString&, QObject* object) {
  if (auto* container = qobject_cast<KitContainer*>(object)) return new ContainerAccessible(container);
  return nullptr;
}

}  // namespace

KitContainer::KitContainer(QWidget* parent) : QWidget(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(containerFactory);
    return true;
  }();
  (void)installed;
}

void KitContainer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (live_) announce();
}

void KitContainer::announce() {
  if (!live_ || !QAccessible::isActive()) return;
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

}  // namespace talvio
