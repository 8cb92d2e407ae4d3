/*
 * Takes the focus from a text field when a touch tap lands elsewhere inside the wrapped child. On
 * phone builds an application-wide event filter passes touches on descendants to onTouch, which
 * remembers each outside press by its point id, drops it once it moves too far, and clears the
 * focus if it is released in place. On other builds the filter is not installed and the widget
 * merely lays out its child.
 */
#include "core/widgets/tap_outside_dismisses_keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextEdit>
#include <QTouchEvent>
#include <QVBoxLayout>

#include <cmath>

namespace talvio {

namespace {

constexpr const char* keepsOpenProperty = "talvioKeepsKeyboardOpen";

bool isTextField(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
         qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

// The mark may sit on the widget itself or on an ancestor, so marking a toolbar covers its buttons
// too.
bool insideKeepOpenRegion(const QWidget* widget) {
  for (auto* w = widget; w; w = w->parentWidget()) {
    if (w->property(keepsOpenProperty).toBool()) return true;
  }
  return false;
}

}  // namespace

QWidget* keepsKeyboardOpen(QWidget* child) {
  if (isPhoneBuild) child->setProperty(keepsOpenProperty, true);
  return child;
}

TapOutsideDismissesKeyboard::TapOutsideDismissesKeyboard(QWidget* child, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  if (isPhoneBuild) qApp->installEventFilter(this);
}

TapOutsideDismissesKeyboard::~TapOutsideDismissesKeyboard() {
  if (isPhoneBuild) qApp->removeEventFilter(this);
  pointers_.clear();
}

bool TapOutsideDismissesKeyboard::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      // Touches in other windows or outside this subtree are ignored, since isAncestorOf is false
      // for them.
      if (auto* target = qobject_cast<QWidget*>(watched); target && isAncestorOf(target)) onTouch(target, event);
      break;
    default:
      break;
  }
  // Never consumes the touch, so the tapped widget still reacts to it.
  return false;
}

void TapOutsideDismissesKeyboard::onTouch(QWidget* target, QEvent* event) {
  auto* touch = static_cast<QTouchEvent*>(event);
  auto* field = QApplication::focusWidget();
  const bool outside =
      field && isTextField(field) && field != target && !field->isAncestorOf(target) && !insideKeepOpenRegion(target);
  const int dragDistance = QGuiApplication::styleHints()->startDragDistance();
  for (const auto& point : touch->points()) {
    const int id = point.id();
    switch (point.state()) {
      case QEventPoint::Pressed:
        if (outside && !pointers_.contains(id)) {
          // Global coordinates keep the distance right even if the target moves under the finger;
          // 18 px applies when the platform gives no positive drag distance.
          pointers_.insert(id, {point.globalPosition(), dragDistance > 0 ? double(dragDistance) : 18.0});
        }
        break;
      case QEventPoint::Updated: {
        auto it = pointers_.find(id);
        // With a slop of 10, moving from (100, 100) to (108, 108) is about 11.3 px, so the point
        // counts as a drag for good, even if it returns.
        if (it != pointers_.end() && QLineF(it->origin, point.globalPosition()).length() > it->slop)
          pointers_.erase(it);
        break;
      }
      case QEventPoint::Released: {
        auto it = pointers_.find(id);
        // Not followed: the press was not outside a field, or it already became a drag.
        if (it == pointers_.end()) break;
        // Measured again because the release can carry a last movement of its own.
        const bool tap = QLineF(it->origin, point.globalPosition()).length() <= it->slop;
        pointers_.erase(it);
        if (event->type() != QEvent::TouchCancel && tap && field && field->hasFocus()) field->clearFocus();
        break;
      }
      default:
        break;
    }
  }
  // The system took over the whole touch sequence, so no point in it can still become a tap.
  if (event->type() == QEvent::TouchCancel) pointers_.clear();
}

}  // namespace talvio
