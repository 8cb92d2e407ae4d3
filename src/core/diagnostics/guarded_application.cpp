/*
 * Wraps Qt's event delivery so that an exception thrown by a receiver becomes a UI error report
 * and the event counts as not handled.
 */
#include "core/diagnostics/guarded_application.h"

#include "core/diagnostics/uncaught_errors.h"

namespace talvio {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    reportUiError({std::current_exception(), {}, QStringLiteral("widgets"), false});
    return false;
  }
}

}  // namespace talvio
