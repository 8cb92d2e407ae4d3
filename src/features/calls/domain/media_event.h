#pragma once

#include "features/calls/domain/call_media_enums.h"

#include <QString>

#include <cstddef>
#include <type_traits>
#include <variant>

namespace talvio {

// What the media side of a call reports to the call controller.
struct MediaConnected {
  bool operator==(const MediaConnected&) const = default;
};
struct MediaReconnecting {
  bool operator==(const MediaReconnecting&) const = default;
};
struct MediaReconnected {
  bool operator==(const MediaReconnected&) const = default;
};
// The room was left without this side asking for it.
struct MediaDisconnected {
  bool operator==(const MediaDisconnected&) const = default;
};
// The media client failed and cannot go on with the call.
struct MediaFailed {
  bool operator==(const MediaFailed&) const = default;
};
// The microphone could not be published; the call goes on muted.
struct MicrophoneFailed {
  bool operator==(const MicrophoneFailed&) const = default;
};
// The camera could not be published; it is off again and the user is told.
struct CameraFailed {
  bool operator==(const CameraFailed&) const = default;
};
struct RemoteCameraChanged {
  bool on = false;
  bool operator==(const RemoteCameraChanged&) const = default;
};
struct MediaQualityChanged {
  MediaQuality quality = MediaQuality::good;
  bool operator==(const MediaQualityChanged&) const = default;
};
struct AudioRoutesChanged {
  AudioRoutes routes;
  bool operator==(const AudioRoutesChanged&) const = default;
};

using MediaEventValue = std::variant<MediaConnected, MediaReconnecting, MediaReconnected, MediaDisconnected,
                                     MediaFailed, MicrophoneFailed, CameraFailed, RemoteCameraChanged,
                                     MediaQualityChanged, AudioRoutesChanged>;

class MediaEvent {
 public:
  template <typename T>
    requires std::is_constructible_v<MediaEventValue, T>
  MediaEvent(T value) : value_(std::move(value)) {}  // NOLINT: every event converts

  const MediaEventValue& value() const { return value_; }
  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(value_);
  }
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&value_);
  }

  bool operator==(const MediaEvent&) const = default;
  // "MediaQualityChanged(quality: MediaQuality.poor)"
  QString toString() const;
  std::size_t hash() const;

 private:
  MediaEventValue value_;
};

}  // namespace talvio

template <>
struct std::hash<talvio::MediaEvent> {
  std::size_t operator()(const talvio::MediaEvent& event) const noexcept { return event.hash(); }
};
