#pragma once

#include "core/di/di.h"

#include <QString>

#include <optional>

namespace talvio {

// The signed-in user's id from the stored session; none without a session.
extern const FutureProvider<std::optional<QString>> currentUserIdProvider;

}  // namespace talvio
