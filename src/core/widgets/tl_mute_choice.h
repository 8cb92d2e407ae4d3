#pragma once

#include "core/widgets/mute_duration.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace talvio {

// Asks for how long to mute `chatName`: a centred dialog in two-pane
// windows, a bottom sheet otherwise, both starting on `forever`. Completes
// with the chosen duration, or nothing when the user backs out.
QCoro::Task<std::optional<MuteDuration>> showTlMuteChoice(QWidget* opener, QString chatName);

}  // namespace talvio
