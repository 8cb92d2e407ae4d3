#include "core/widgets/tap_outside_dismisses_keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace talvio {

namespace {

bool isTextField(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
         qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

}  // namespace

TapOutsideDismissesKeyboard::TapOutsideDismissesKeyboard(QWidget* child, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  qApp->installEventFilter(this);
}

TapOutsideDismissesKeyboard::~TapOutsideDismissesKeyboard() { qApp->removeEventFilter(this); }

bool TapOutsideDismissesKeyboard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress) return false;
  auto* target = qobject_cast<QWidget*>(watched);
  if (!target || !isAncestorOf(target)) return false;
  auto* focused = QApplication::focusWidget();
  if (!focused || !isTextField(focused) || !isAncestorOf(focused)) return false;
  if (focused == target || focused->isAncestorOf(target)) return false;
  focused->clearFocus();
  return false;
}

}  // namespace talvio
