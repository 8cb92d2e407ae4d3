#pragma once

#include "core/di/di.h"
#include "features/people/domain/people_repository.h"

#include <optional>

namespace talvio {

// The person a profile shows, fetched once per subscription; failures come
// back as Err values.
extern const FutureFamily<QString, Result<Person>> personProfileProvider;
// The presence of one user, or none before it is known.
extern const StreamFamily<QString, std::optional<Presence>> personPresenceProvider;

}  // namespace talvio
