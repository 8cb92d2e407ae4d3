/*
 * Maps each way an account change can end to its fixed word, with a null string for values outside
 * the enum.
 */
#include "features/auth/domain/account_change_end.h"

namespace talvio {

QString accountChangeEndName(AccountChangeEnd end) {
  switch (end) {
    case AccountChangeEnd::done:
      return QStringLiteral("done");
    case AccountChangeEnd::sessionEnded:
      return QStringLiteral("sessionEnded");
    case AccountChangeEnd::aborted:
      return QStringLiteral("aborted");
  }
  return {};
}

}  // namespace talvio
