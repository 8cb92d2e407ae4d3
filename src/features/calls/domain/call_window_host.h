#pragma once

#include "core/utils/reactive/stream.h"
#include "features/calls/domain/call.h"

#include <QSize>

namespace talvio {

// Shows the call's surface (the incoming-call card or the call window) and
// reports the user's choices on it.
class CallWindowHost {
 public:
  virtual ~CallWindowHost() = default;
  virtual Stream<CallWindowAction> actions() const = 0;
  // `surface` none hides; `focus` brings the surface to the front.
  virtual void show(CallWindowSurface surface, const Call& call, bool focus) = 0;
  virtual void update(const Call& call) = 0;
  virtual void hide() = 0;
  // Brings the call back to the front.
  virtual void focusWindow() = 0;
  virtual void dispose() = 0;
};

// 880 x 560 for a video call, 480 x 560 for a voice call.
inline QSize callWindowSize(const Call& call) { return call.isVideo() ? QSize(880, 560) : QSize(480, 560); }
// 380 x 150 for a video call, 340 x 150 for a voice call.
inline QSize callCardSize(const Call& call) { return call.isVideo() ? QSize(380, 150) : QSize(340, 150); }

}  // namespace talvio
