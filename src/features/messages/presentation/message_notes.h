#pragma once

#include "core/domain/app_failure.h"

#include <QString>

namespace talvio {

class SnackBarMessenger;

// A 4-second note on the messenger taken before the flow's first await.
void showMessageNote(SnackBarMessenger* messenger, const QString& text);
// The no-connection text for a network failure, nothing for a revoked
// session (the app gate takes over), else the fallback.
void showMessageFailure(SnackBarMessenger* messenger, const AppFailure& failure, const QString& fallback);

}  // namespace talvio
