#pragma once

#include <QString>

#include <cstddef>
#include <set>

namespace talvio {

// The sound output: earpiece, loudspeaker, Bluetooth headset, wired headset.
enum class AudioRoute { phone, speaker, bluetooth, wired };
// The camera in use.
enum class CameraFacing { front, back };
// This side's connection quality as the media server rates it.
enum class MediaQuality { excellent, good, poor, lost };
// A device permission: allowed; not decided and can be asked; refused, and
// only the system settings can change it.
enum class CallPermission { granted, askable, blocked };

QString nameOf(AudioRoute route);
QString toString(AudioRoute route);
QString nameOf(CameraFacing facing);
QString toString(CameraFacing facing);
QString nameOf(MediaQuality quality);
QString toString(MediaQuality quality);
QString nameOf(CallPermission permission);
QString toString(CallPermission permission);

using AudioRoutes = std::set<AudioRoute>;
// "{phone, speaker}" in declaration order.
QString toString(const AudioRoutes& routes);
std::size_t hashOf(const AudioRoutes& routes);

}  // namespace talvio
