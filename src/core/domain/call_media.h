#pragma once

#include <QString>

#include <optional>

namespace talvio {

// The kind of a call; also written in the chat's call-log messages.
enum class CallMedia { voice, video };
// The outcome of a call as the history and call-log messages show it.
enum class CallResult { missed, answered, declined };

// "voice", "video": the words written by name.
QString nameOf(CallMedia media);
// "CallMedia.video"
QString toString(CallMedia media);
std::optional<CallMedia> callMediaFromName(const QString& name);

// "missed", "answered", "declined".
QString nameOf(CallResult result);
QString toString(CallResult result);
std::optional<CallResult> callResultFromName(const QString& name);

}  // namespace talvio
