// What the profile of a person takes from the features above people: the
// signed-in user's own profile screen.

#include "features/account/presentation/my_profile_screen.h"
#include "features/people/presentation/person_profile/person_profile_screen.h"

namespace talvio {

namespace {

const bool ownProfileFilled =
    (PersonProfileScreen::ownProfileBuilder() =
         [](ProviderContainer& container, AppRouter* router, QWidget* parent) -> QWidget* {
       return new MyProfileScreen(container, router, false, parent);
     },
     true);

}  // namespace

}  // namespace talvio
