#pragma once

#include "core/di/di.h"
#include "features/people/domain/person.h"

namespace talvio {

// The signed-in user's own profile while somebody watches it: each change a
// poll of the user's record finds. Failed polls never reach it.
extern const StreamProvider<Person> myProfileProvider;

}  // namespace talvio
