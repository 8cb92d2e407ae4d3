// What people take from the features above them: the signed-in user's own
// profile screen in place of their person profile, and the blocking told of
// what the people repository learns.

#include "features/account/presentation/my_profile_screen.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/people/application/people_providers.h"
#include "features/profile/presentation/person_profile/person_profile_screen.h"

namespace talvio {

namespace {

const bool ownProfileFilled =
    (PersonProfileScreen::ownProfileBuilder() =
         [](ProviderContainer& container, AppRouter* router, QWidget* parent) -> QWidget* {
       return new MyProfileScreen(container, router, false, parent);
     },
     true);

}  // namespace

const SlotFill blockedByMeNoteFill{blockedByMeNoteSlot,
                                   [](Ref& ref) -> std::function<void(const QString&, bool)> {
                                     return [wiring = Ref(ref)](const QString& userId, bool blockedByMe) {
                                       noteBlockedByMe(wiring, userId, blockedByMe);
                                     };
                                   }};

}  // namespace talvio
