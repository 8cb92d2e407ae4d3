/*
 * Derives the set of feature switches from the configured backend and gives that set its text and
 * hash forms. The provider at the end reads the backend from the app configuration and passes it
 * through of().
 */
#include "core/network/backend_capabilities.h"

#include "core/config/config_providers.h"

#include <QHash>

namespace talvio {

BackendCapabilities BackendCapabilities::of(Backend backend) {
  if (backend == Backend::api) {
    // Switches not named here keep their default of false.
    return {.reportMessage = true, .deleteAccount = true, .calls = true, .blocking = true};
  }
  // Filled by position: a switch added to the struct without a value here would stay false.
  return {true, true, true, true, true, true, true, true, true, true};
}

QString BackendCapabilities::toString() const {
  auto field = [](const char* name, bool value) {
    return QStringLiteral(", %1: %2")
        .arg(QLatin1String(name), value ? QStringLiteral("true") : QStringLiteral("false"));
  };
  QString text = QStringLiteral("BackendCapabilities(markUnread: ") +
                 (markUnread ? QStringLiteral("true") : QStringLiteral("false"));
  text += field("typing", typing) + field("deviceApproval", deviceApproval) + field("push", push) +
          field("listAllPeople", listAllPeople) + field("reportMessage", reportMessage) +
          field("deleteAccount", deleteAccount) + field("blocking", blocking) + field("mixedAlbums", mixedAlbums) +
          field("calls", calls);
  return text + QLatin1Char(')');
}

// Covers the same ten switches that the defaulted operator== compares, so equal values hash alike.
std::size_t BackendCapabilities::hash() const {
  return qHashMulti(0, markUnread, typing, deviceApproval, push, listAllPeople, reportMessage, deleteAccount, calls,
                    blocking, mixedAlbums);
}

const Provider<BackendCapabilities> backendCapabilitiesProvider{
    QStringLiteral("backendCapabilitiesProvider"),
    [](Ref& ref) { return BackendCapabilities::of(ref.watch(appConfigProvider).backend); }};

}  // namespace talvio
