/*
 * Turns a shell branch into its name, bare or with the type in front.
 */
#include "core/router/app_branch.h"

namespace talvio {

QString AppBranch::name() const {
  switch (value_) {
    case chats:
      return QStringLiteral("chats");
    case calls:
      return QStringLiteral("calls");
    case settings:
      return QStringLiteral("settings");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

QString AppBranch::toString() const { return QStringLiteral("AppBranch.") + name(); }

}  // namespace talvio
