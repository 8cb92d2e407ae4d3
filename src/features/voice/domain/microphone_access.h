#pragma once

#include <QString>

namespace talvio {

// May the microphone be used: granted; denied (refused, asking again may
// still show the system's prompt); blocked (only the system's settings can
// allow it). The voice recorder and the calls share it.
enum class MicrophoneAccess { granted, denied, blocked };

// "MicrophoneAccess.granted"
QString toString(MicrophoneAccess access);

}  // namespace talvio
