/*
 * Maps message statuses to their words and back through one table, which both directions share so
 * they cannot drift apart.
 */
#include "features/messages/domain/message_status.h"

#include "core/utils/enum_names.h"

namespace talvio {

namespace {
// Same order as the MessageStatus enumerators.
constexpr std::array<const char*, 4> kMessageStatusNames{"sending", "sent", "read", "failed"};
}

QString nameOf(MessageStatus status) { return enumName(kMessageStatusNames, status); }
QString toString(MessageStatus status) { return QStringLiteral("MessageStatus.") + nameOf(status); }
std::optional<MessageStatus> messageStatusFromName(const QString& name) {
  return enumFromName<MessageStatus>(kMessageStatusNames, name);
}

}  // namespace talvio
