/*
 * Turns a microphone permission into its qualified name as text; a value outside the three
 * enumerators gives a null string.
 */
#include "features/voice/domain/microphone_access.h"

namespace talvio {

QString toString(MicrophoneAccess access) {
  switch (access) {
    case MicrophoneAccess::granted:
      return QStringLiteral("MicrophoneAccess.granted");
    case MicrophoneAccess::denied:
      return QStringLiteral("MicrophoneAccess.denied");
    case MicrophoneAccess::blocked:
      return QStringLiteral("MicrophoneAccess.blocked");
  }
  return {};
}

}  // namespace talvio
