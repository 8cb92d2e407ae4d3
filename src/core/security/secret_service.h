#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace talvio {

// What the desktop's Secret Service says of the keyring new entries go to,
// asked over D-Bus without storing anything.
enum class KeyringReadiness {
  unlocked,
  // No Secret Service on the session bus (another keyring backend may serve).
  noService,
};

// An answer of the Secret Service that the secure store turns into its failure.
struct SecretServiceError {
  int code = 0;
  QString message;
};

// Makes sure the default keyring exists and is unlocked, so that reads can be
// believed and writes do not stop at a prompt. When it is locked or missing,
// the desktop's unlock or create prompt is opened over the program's window
// (where the platform lets us name it) and `onPrompt` is called; the wait for
// the user has no limit. Every call to the service itself is answered within
// `answerLimit` or fails. Throws SecretServiceError when the service refuses,
// does not answer, the user dismisses the prompt, or no session bus exists.
QCoro::Task<KeyringReadiness> prepareDefaultKeyring(std::chrono::milliseconds answerLimit,
                                                    std::function<void()> onPrompt);

}  // namespace talvio
