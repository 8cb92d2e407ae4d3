#pragma once

#include <QCoroTask>
#include <QString>

namespace talvio {

// Whether at least one microphone and one camera exist.
struct MediaDevices {
  bool microphone = false;
  bool camera = false;

  bool operator==(const MediaDevices&) const = default;
  // "MediaDevices(microphone: true, camera: false)"
  QString toString() const;
};

// Which call devices this computer has.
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
