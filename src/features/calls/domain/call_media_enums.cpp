/*
 * Turns the media enums of a call into text, and a set of audio routes into text and a hash. Each
 * enum has a name table that nameOf reads, and a toString that puts the type's name in front. The
 * set's text is joined from those single texts, while its hash uses the enumerators' numbers.
 */
#include "features/calls/domain/call_media_enums.h"

#include "core/utils/enum_names.h"

#include <QStringList>

namespace talvio {

namespace {
// The tables follow the declaration order of their enums, so a new or moved enumerator needs the
// same change here: bluetooth has the value 2 and stands at index 2.
constexpr std::array<const char*, 4> kAudioRouteNames{"phone", "speaker", "bluetooth", "wired"};
constexpr std::array<const char*, 2> kCameraFacingNames{"front", "back"};
constexpr std::array<const char*, 4> kMediaQualityNames{"excellent", "good", "poor", "lost"};
constexpr std::array<const char*, 3> kCallPermissionNames{"granted", "askable", "blocked"};
}  // namespace

QString nameOf(AudioRoute route) { return enumName(kAudioRouteNames, route); }
QString toString(AudioRoute route) { return QStringLiteral("AudioRoute.") + nameOf(route); }
QString nameOf(CameraFacing facing) { return enumName(kCameraFacingNames, facing); }
QString toString(CameraFacing facing) { return QStringLiteral("CameraFacing.") + nameOf(facing); }
QString nameOf(MediaQuality quality) { return enumName(kMediaQualityNames, quality); }
QString toString(MediaQuality quality) { return QStringLiteral("MediaQuality.") + nameOf(quality); }
QString nameOf(CallPermission permission) { return enumName(kCallPermissionNames, permission); }
QString toString(CallPermission permission) { return QStringLiteral("CallPermission.") + nameOf(permission); }

QString toString(const AudioRoutes& routes) {
  QStringList names;
  for (const AudioRoute route : routes) names << toString(route);
  return QLatin1Char('{') + names.join(QStringLiteral(", ")) + QLatin1Char('}');
}

std::size_t hashOf(const AudioRoutes& routes) {
  // A set iterates in one order whatever order it was filled in.
  std::size_t bits = 0;
  // Each route owns one bit, so different sets never share a value: phone (0) and bluetooth (2)
  // give 1 | 4 = 5, and an empty set gives 0.
  for (const AudioRoute route : routes) bits |= std::size_t{1} << static_cast<int>(route);
  return bits;
}

}  // namespace talvio
