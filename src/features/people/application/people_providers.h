#pragma once

#include "core/di/build_slot.h"
#include "core/di/di.h"
#include "features/people/domain/people_repository.h"

#include <QString>

#include <functional>
#include <memory>

namespace talvio {

class ApiPeopleRepository;

// The one API people repository of the container, disposed with it. It
// survives sign-out: what it needs of the session and the store it reads when asked.
extern const Provider<std::shared_ptr<ApiPeopleRepository>> apiPeopleRepositoryProvider;
// Tells the blocking what the people repository learns of who the signed-in
// user blocked; blocking sits above people, so the wiring fills it.
extern constinit BuildSlot<std::function<void(const QString& userId, bool blockedByMe)>> blockedByMeNoteSlot;
// The people repository of the build's backend, straight from the backend.
extern const Provider<std::shared_ptr<PeopleRepository>> remotePeopleRepositoryProvider;
// The people repository the app reads: the remote one over the local cache.
extern const Provider<std::shared_ptr<PeopleRepository>> peopleRepositoryProvider;

}  // namespace talvio
