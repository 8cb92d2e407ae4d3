#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScopedValueRollback>

namespace talvio {

// Ends the press `target` saw without a tap: a left-button release far outside
// it. `sending` is true while that release is on its way, so that a filter
// that sees it again lets it through.
inline void releaseAway(QObject* target, Qt::KeyboardModifiers modifiers, bool& sending) {
  if (sending) return;
  const QScopedValueRollback<bool> during(sending, true);
  QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-1e6, -1e6), QPointF(-1e6, -1e6), Qt::LeftButton,
                   Qt::NoButton, modifiers);
  QCoreApplication::sendEvent(target, &away);
}

}  // namespace talvio
