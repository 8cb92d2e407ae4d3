#pragma once

#include <QApplication>

namespace talvio {

// The application object. An exception that a widget throws while handling an
// event stops here and goes to the UI error callback instead of unwinding
// through Qt's event loop, which Qt does not support.
class GuardedApplication final : public QApplication {
  Q_OBJECT

 public:
  GuardedApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace talvio
