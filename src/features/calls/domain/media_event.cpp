/*
 * Gives a media event its text and its hash by visiting the variant it holds. Events without
 * fields are told apart by their type alone; the three with a field add its value. The enum and
 * route set helpers supply the text and hash of those fields.
 */
#include "features/calls/domain/media_event.h"

#include "core/utils/hash_combine.h"
#include "core/utils/overloaded.h"

namespace talvio {

QString MediaEvent::toString() const {
  return std::visit(
      Overloaded{
          [](const MediaConnected&) { return QStringLiteral("MediaConnected()"); },
          [](const MediaReconnecting&) { return QStringLiteral("MediaReconnecting()"); },
          [](const MediaReconnected&) { return QStringLiteral("MediaReconnected()"); },
          [](const MediaDisconnected&) { return QStringLiteral("MediaDisconnected()"); },
          [](const MediaFailed&) { return QStringLiteral("MediaFailed()"); },
          [](const MicrophoneFailed&) { return QStringLiteral("MicrophoneFailed()"); },
          [](const CameraFailed&) { return QStringLiteral("CameraFailed()"); },
          [](const RemoteCameraChanged& e) {
            return QStringLiteral("RemoteCameraChanged(on: %1)").arg(e.on ? QStringLiteral("true") : QStringLiteral("false"));
          },
          [](const MediaQualityChanged& e) {
            // The namespace is needed: inside this member function a plain toString would find
            // only the member, not the free functions for enums and sets.
            return QStringLiteral("MediaQualityChanged(quality: %1)").arg(talvio::toString(e.quality));
          },
          [](const AudioRoutesChanged& e) {
            return QStringLiteral("AudioRoutesChanged(routes: %1)").arg(talvio::toString(e.routes));
          },
      },
      value_);
}

std::size_t MediaEvent::hash() const {
  // Starting from the index separates events without fields: MediaConnected begins at 0,
  // MediaFailed at 4.
  std::size_t seed = value_.index();
  // The catch-all leaves events without fields at their index. It also accepts a new event that
  // has a field, without a build error, so such an event needs its own lambda here for the field
  // to count.
  std::visit(Overloaded{
                 [&](const RemoteCameraChanged& e) { seed = hashCombine(seed, e.on ? 1 : 0); },
                 [&](const MediaQualityChanged& e) { seed = hashCombine(seed, static_cast<std::size_t>(e.quality)); },
                 [&](const AudioRoutesChanged& e) { seed = hashCombine(seed, hashOf(e.routes)); },
                 [](const auto&) {},
             },
             value_);
  return seed;
}

}  // namespace talvio
