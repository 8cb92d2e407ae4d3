#pragma once

#include <QCoroTask>
#include <QString>

#include <stdexcept>

namespace talvio {

// Whether at least one microphone and one camera exist.
struct MediaDevices {
  bool microphone = false;
  bool camera = false;

  bool operator==(const MediaDevices&) const = default;
  // "MediaDevices(microphone: true, camera: false)"
  QString toString() const;
};

// This computer cannot carry a call's sound or video at all (the media
// library is missing, cannot be loaded, or failed for the rest of the run).
class MediaUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Which call devices this computer has; throws MediaUnavailable when calls
// cannot carry media here.
class CallMediaDevices {
 public:
  virtual ~CallMediaDevices() = default;
  virtual QCoro::Task<MediaDevices> current() = 0;
};

// Phones: both always there.
class AllMediaDevices : public CallMediaDevices {
 public:
  QCoro::Task<MediaDevices> current() override { co_return MediaDevices{true, true}; }
};

}  // namespace talvio
