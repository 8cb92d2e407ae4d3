/*
 * Holds one shared callback, created empty on first use; calling it before it is assigned throws
 * std::bad_function_call.
 */
#include "features/messages/presentation/report_message_flow.h"

namespace talvio {

ReportMessageFlow& reportMessageFlow() {
  static ReportMessageFlow flow;
  return flow;
}

}  // namespace talvio
