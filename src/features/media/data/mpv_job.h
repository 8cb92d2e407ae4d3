#pragma once

#include "core/utils/clock.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace talvio {

class MpvPlayer;

// Steps shared by the guarded player jobs (video probe, first frame).

// Mutes the player and opens `path` paused, each engine command bounded by
// `stepTimeout` through MpvGuard::command.
QCoro::Task<> openForMpvJob(MpvPlayer& player, QString path, std::chrono::milliseconds stepTimeout, Clock& clock);

// Waits until `ready()` holds, checking again whenever the player reports a
// change. False when `limit` passed first (a plain limit, which does not mark
// the engine stuck); throws MpvError when the file could not be opened.
QCoro::Task<bool> untilMpvJobReady(MpvPlayer& player, std::function<bool()> ready, std::chrono::milliseconds limit,
                                   Clock& clock);

}  // namespace talvio
