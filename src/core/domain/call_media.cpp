/*
 * Converts the two call enumerations to and from words, with one table per enumeration that serves
 * both directions.
 */
#include "core/domain/call_media.h"

#include "core/utils/enum_names.h"

namespace talvio {

namespace {
// The words stand in the order of the enumerators, voice then video. A new enumerator needs its
// word at the same position and a larger array size.
constexpr std::array<const char*, 2> kMediaNames{"voice", "video"};
// Follows the order of CallResult in the same way.
constexpr std::array<const char*, 3> kResultNames{"missed", "answered", "declined"};
}  // namespace

QString nameOf(CallMedia media) { return enumName(kMediaNames, media); }
// Built on nameOf, so a changed table word changes this text too.
QString toString(CallMedia media) { return QStringLiteral("CallMedia.") + nameOf(media); }
std::optional<CallMedia> callMediaFromName(const QString& name) { return enumFromName<CallMedia>(kMediaNames, name); }

QString nameOf(CallResult result) { return enumName(kResultNames, result); }
QString toString(CallResult result) { return QStringLiteral("CallResult.") + nameOf(result); }
// The optional result leaves it to the caller to handle a word that names no outcome.
std::optional<CallResult> callResultFromName(const QString& name) {
  return enumFromName<CallResult>(kResultNames, name);
}

}  // namespace talvio
