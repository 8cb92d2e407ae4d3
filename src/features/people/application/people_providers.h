#pragma once

#include "core/di/di.h"
#include "features/people/domain/people_repository.h"

#include <memory>

namespace talvio {

// The people repository of the container.
extern const Provider<std::shared_ptr<PeopleRepository>> peopleRepositoryProvider;

}  // namespace talvio
