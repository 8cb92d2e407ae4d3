#include "features/calls/presentation/desktop/call_window_entry.h"

#include "l10n/app_localizations.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace talvio {

bool isCallWindowLaunch(const QStringList& arguments) {
  return !arguments.isEmpty() && arguments.first() == QStringLiteral("multi_window");
}

int runCallWindow() {
  // Separate call windows are switched off in this build: the window only
  // stands ready for the call protocol that later joins it.
  QWidget window;
  window.setObjectName(QStringLiteral("callWindow"));
  window.setWindowTitle(AppLocalizations::english().appTitle());
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(AppLocalizations::english().appTitle(), &window), 0, Qt::AlignCenter);
  window.resize(480, 360);
  window.show();
  return QApplication::exec();
}

}  // namespace talvio
