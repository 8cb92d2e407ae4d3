/*
 * Writes the two device flags of MediaDevices as one line of text, each spelled out as true or
 * false.
 */
#include "features/calls/domain/media_devices.h"

namespace talvio {

QString MediaDevices::toString() const {
  const auto text = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
  return QStringLiteral("MediaDevices(microphone: ") + text(microphone) + QStringLiteral(", camera: ") + text(camera) +
         QLatin1Char(')');
}

}  // namespace talvio
