/*
 * Gives containers a node for assistive technology and reads live ones out when they show. The
 * constructor installs a factory that wraps each KitContainer in a node with its role; showEvent()
 * calls announce(), which takes a text from that node and hands it to the free function of the
 * same name.
 */
#include "core/widgets/kit_container.h"

#include "core/widgets/kit_widget.h"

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
  // Its name, else what its parts read.
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(this);
  if (!node) return;
  QString text = node->text(QAccessible::Name);
  // An unnamed container whose visible parts are named "Offline" and "Retry" reads "Offline
  // Retry"; nameless parts add nothing.
  if (text.isEmpty()) {
    QStringList parts;
    for (int i = 0; i < node->childCount(); ++i) {
      QAccessibleInterface* part = node->child(i);
      if (part && !part->state().invisible && !part->text(QAccessible::Name).isEmpty()) {
        parts.append(part->text(QAccessible::Name));
      }
    }
    text = parts.join(QStringLiteral(" "));
  }
  // Qualified because a bare announce(this, text) would find the member, which takes no arguments.
  talvio::announce(this, text);
}

}  // namespace talvio
