/*
 * Turns a flow into its bare name or its prefixed form.
 */
#include "features/app_lock/presentation/pin_flow.h"

namespace talvio {

QString pinFlowName(PinFlow flow) {
  switch (flow) {
    case PinFlow::required:
      return QStringLiteral("required");
    case PinFlow::turnOn:
      return QStringLiteral("turnOn");
    case PinFlow::change:
      return QStringLiteral("change");
    case PinFlow::turnOff:
      return QStringLiteral("turnOff");
  }
  // Reached only for a value outside the enumerators; toString then yields just the prefix.
  return {};
}

QString toString(PinFlow flow) { return QStringLiteral("PinFlow.") + pinFlowName(flow); }

}  // namespace talvio
