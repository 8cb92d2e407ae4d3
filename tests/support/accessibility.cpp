/*
 * Test helpers that read widgets through Qt's accessibility nodes and move the keyboard focus with
 * simulated Tab presses. accessibleNameOf is the shared lookup: lastAnnouncement applies it to the
 * announcer widget, and tabStops falls back to it when a widget has no object name.
 * unnamedFocusableNodes walks the node tree itself.
 */
#include "support/accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>

namespace talvio {

namespace {

// The role is printed in hexadecimal: a push button (0x2B) gives "2b QPushButton 'chat.send'".
QString describeAccessibleNode(QAccessibleInterface* node) {
  QObject* object = node->object();
  const QString cls = object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?");
  const QString key = object ? object->objectName() : QString();
  return QStringLiteral("%1 %2 '%3'").arg(int(node->role()), 0, 16).arg(cls, key);
}

}  // namespace

QString lastAnnouncement(QWidget* window) {
  QWidget* announcer = window ? window->findChild<QWidget*>(QStringLiteral("kit.announcer")) : nullptr;
  return announcer ? accessibleNameOf(announcer) : QString();
}

QStringList unnamedFocusableNodes(QWidget* root) {
  QStringList found;
  std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
    if (!node || depth > 64) return;
    const QAccessible::State state = node->state();
    // An invisible node takes its subtree out of the walk, while a disabled or named one is passed
    // over and its children are still visited.
    if (state.invisible) return;
    auto* widget = qobject_cast<QWidget*>(node->object());
    const bool shows = !widget || widget->isVisible();
    if (shows && state.focusable && !state.disabled && node->text(QAccessible::Name).trimmed().isEmpty()) {
      found.append(describeAccessibleNode(node));
    }
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
  };
  walk(QAccessible::queryAccessibleInterface(root), 0);
  return found;
}

QString accessibleNameOf(QWidget* widget) {
  QAccessibleInterface* node = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
  return node ? node->text(QAccessible::Name) : QString();
}

QStringList tabStops(QWidget* window, int most, bool backwards) {
  QStringList stops;
  QWidget* first = nullptr;
  for (int i = 0; i < most; ++i) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::processEvents();
    QWidget* now = QApplication::focusWidget();
    if (!now) {
      stops.append(QStringLiteral("(nothing)"));
      break;
    }
    QString label = now->objectName();
    if (label.isEmpty()) label = accessibleNameOf(now);
    if (label.isEmpty()) label = QString::fromLatin1(now->metaObject()->className());
    // A part built again is another widget with the same key: the cycle is closed all the same.
    if (now == first || (!stops.isEmpty() && label == stops.front())) break;
    // Only the first stop is remembered, so a loop among later widgets that does not lead back to
    // it runs until `most` presses are used up.
    if (!first) first = now;
    stops.append(label);
  }
  return stops;
}

}  // namespace talvio

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in QString's own
// namespace, the global one.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
