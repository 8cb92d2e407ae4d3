#pragma once

#include <QString>

namespace talvio {

// What the PIN setup screen is for.
enum class PinFlow {
  required,  // the policy asks for a PIN and none is set
  turnOn,
  change,
  turnOff,
};

// "required", "turnOn", ...
QString pinFlowName(PinFlow flow);
// "PinFlow.turnOn".
QString toString(PinFlow flow);

}  // namespace talvio
