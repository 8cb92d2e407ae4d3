#include "features/calls/call_windows/presentation/call_window_entry.h"

#include "features/calls/application/call_media_providers.h"
#include "features/calls/call_windows/presentation/call_window_app.h"

#include <QApplication>

namespace talvio {

int runCallWindow() {
  // Made hidden: the main window places and shows it over the call channel.
  auto devices = std::make_shared<CallDevicesChannel>();
  CallWindowApp* app = makeCallWindowApp([devices] { return makeLiveKitMediaEngine(devices); });
  app->setAttribute(Qt::WA_DeleteOnClose);
  return QApplication::exec();
}

}  // namespace talvio
