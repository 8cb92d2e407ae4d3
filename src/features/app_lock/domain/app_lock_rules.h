#pragma once

#include <QString>

#include <chrono>

namespace talvio::AppLockRules {

inline constexpr int pinLength = 4;
// Wrong PINs from this count on start a wait.
inline constexpr int waitFromAttempt = 5;
// This wrong PIN signs the user out of this device.
inline constexpr int signOutAtAttempt = 10;
inline constexpr std::chrono::seconds waitLength{30};

// Exactly four ASCII digits.
bool isWellFormed(const QString& pin);

}  // namespace talvio::AppLockRules
