/*
 * Offers the people repository's watchMe() stream as an auto-disposing provider, so that widgets
 * and other providers can follow the profile.
 */
#include "features/account/application/my_profile_provider.h"

#include "features/people/application/people_providers.h"

namespace talvio {

const StreamProvider<Person> myProfileProvider{QStringLiteral("myProfileProvider"),
                                               [](Ref& ref) { return ref.watch(peopleRepositoryProvider)->watchMe(); },
                                               {.autoDispose = true}};

}  // namespace talvio
