#pragma once

#include "core/domain/app_failure.h"
#include "features/auth/domain/auth_form_error.h"

#include <QString>

#include <variant>

namespace talvio {

// How a password change or an account deletion ended when there is nothing to
// show: it went through, the session ended meanwhile (the gate takes over), or
// the session controller went away before the answer came (outcome unknown).
// Forms tell these apart so that success is never reported for the other two.
enum class AccountChangeEnd { done, sessionEnded, aborted };

// "done", "sessionEnded", "aborted"
QString accountChangeEndName(AccountChangeEnd end);

// The answer of a signed-in user's own password change: its end, or what the form shows.
using OwnPasswordAnswer = std::variant<AccountChangeEnd, AuthFormError>;
// The answer of an account deletion: its end, or the failure the form maps.
using DeletionAnswer = std::variant<AccountChangeEnd, AppFailure>;

}  // namespace talvio
