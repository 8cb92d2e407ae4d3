#pragma once

#include "features/auth/domain/auth_form_error.h"
#include "l10n/app_localizations.h"

#include <QString>

#include <chrono>
#include <optional>

namespace talvio {

// The sentence under `field`, or none. `changing`: a signed-in user changes their
// own password; `creating`: the form creates a password.
std::optional<QString> fieldErrorText(const AppLocalizations& texts, const std::optional<AuthFormError>& error,
                                      AuthField field, bool changing = false, bool creating = false);

// The form-wide sentence, or none for no error and for field errors.
std::optional<QString> authFormErrorText(const AppLocalizations& texts, const std::optional<AuthFormError>& error);

// "Too many attempts. Try again in 5 seconds." from the wait the backend asked for.
QString rateLimitText(const AppLocalizations& texts, std::optional<std::chrono::microseconds> retryAfter);

}  // namespace talvio
