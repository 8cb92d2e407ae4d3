#pragma once

#include "core/utils/media/mpv_configuration.h"
#include "core/utils/media/mpv_player.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace talvio {

// Prepares the process for libmpv: its numeric locale must be "C" (Qt sets the
// user's locale at start), and the loaded libmpv must speak our client API.
// libmpv itself opens with the first player (MpvLibrary); the version check
// runs once after that, the locale is set again at every call, as a library
// may have changed it since. UI thread only.
void initialiseMediaEngine();

// The one way the application makes a media player: initialises the engine,
// keeps a COM apartment for the calling thread, then creates the player with
// `configuration`, or MpvConfiguration::defaults() without one, with any
// ScopedMpvOptionOverrides applied. Throws MpvError when the engine cannot start,
// also when libmpv is not installed.
std::unique_ptr<MpvPlayer> newMpvPlayer(std::optional<MpvConfiguration> configuration = std::nullopt);

// Engine options applied over every configuration that newMpvPlayer() uses,
// while it exists (nested ones replace the outer ones). Tests run players
// with {"ao": "null"} on machines without an audio device. UI thread only.
class ScopedMpvOptionOverrides {
 public:
  explicit ScopedMpvOptionOverrides(std::map<QString, QString> options);
  ~ScopedMpvOptionOverrides();
  ScopedMpvOptionOverrides(const ScopedMpvOptionOverrides&) = delete;
  ScopedMpvOptionOverrides& operator=(const ScopedMpvOptionOverrides&) = delete;

 private:
  std::map<QString, QString> previous_;
};

// Makes sure the calling thread holds a COM apartment (WindowsCom) and logs
// the outcome under "talvio.media"; never fails. The reference is kept for
// the life of the thread.
void keepComApartmentForMpv();
// The same with another source of the result code (tests).
void keepComApartmentForMpv(const std::function<std::int32_t()>& addApartmentReference);

}  // namespace talvio
