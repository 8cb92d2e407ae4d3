/*
 * Tells from the arguments whether this process should draw a call in its own window, and if so
 * runs that window until the event loop ends.
 */
#include "features/calls/presentation/desktop/call_window_entry.h"

#include "features/calls/data/devices/call_devices_channel.h"
#include "features/calls/data/livekit/livekit_audio_devices.h"
#include "features/calls/data/livekit/livekit_media_engine.h"
#include "features/calls/presentation/desktop/call_window_app.h"

#include <QApplication>

namespace talvio {

bool isCallWindowLaunch(const QStringList& arguments) {
  // Only the first argument counts; an empty list is an ordinary launch.
  return !arguments.isEmpty() && arguments.first() == QStringLiteral("multi_window");
}

int runCallWindow() {
  // Made hidden: the main window places and shows it over the call channel.
  auto devices = std::make_shared<CallDevicesChannel>();
  // Each engine the factory makes shares the one devices channel, which the captured pointer keeps
  // alive.
  CallWindowApp* app = makeCallWindowApp([devices]() -> std::shared_ptr<MediaEngine> {
    return std::make_shared<LiveKitMediaEngine>(std::make_shared<LiveKitAudioDevices>(devices, true), true);
  });
  app->setAttribute(Qt::WA_DeleteOnClose);
  return QApplication::exec();
}

}  // namespace talvio
