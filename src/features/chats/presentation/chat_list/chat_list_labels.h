#pragma once

// The texts of a chat row: the time, the one-line preview and the tick.

#include "core/widgets/tl_message_tick.h"
#include "features/chats/application/chat_list_entry.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace talvio {

class AppLocalizations;

// Today: the time of day; within 6 days: the weekday; else the date, with
// the year when it is not this year. Calendar days in local time.
QString chatListTimeLabel(const QDateTime& time, const QString& localeName, const QDateTime& now, bool use24Hour);
// The chat row's preview: the content's preview (shared/l10n/message_labels.h), in
// groups after the sender's first name or "You".
QString chatListPreview(const ChatListEntry& entry, const AppLocalizations& texts);
// The trimmed name up to its first white space.
QString firstNameOf(const QString& name);
std::optional<TlMessageTick> tickOf(const ChatListEntry& entry);

}  // namespace talvio
