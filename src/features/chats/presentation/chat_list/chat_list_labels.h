#pragma once

// The texts of a chat row: the time, the one-line preview and the tick.

#include "core/widgets/tl_message_tick.h"
#include "features/calls/domain/call_media.h"
#include "features/chats/application/chat_list_entry.h"
#include "features/messages/domain/message_content.h"
#include "features/messages/domain/system_event.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace talvio {

class AppLocalizations;

// Today: the time of day; within 6 days: the weekday; else the date, with
// the year when it is not this year. Calendar days in local time.
QString chatListTimeLabel(const QDateTime& time, const QString& localeName, const QDateTime& now, bool use24Hour);
QString chatListPreview(const ChatListEntry& entry, const AppLocalizations& texts);
QString contentPreview(const MessageContent& content, const AppLocalizations& texts);
QString systemPreview(const SystemEvent& event, const AppLocalizations& texts);
QString callPreview(CallMedia media, CallResult result, std::optional<std::chrono::microseconds> duration,
                    const AppLocalizations& texts);
// "0:05", "12:34", "1:02:05".
QString formatClockDuration(std::chrono::microseconds duration);
// "A", "A and B", "A, B and C"; blank names read "Unknown".
QString names(const QList<PersonRef>& people, const AppLocalizations& texts);
// The trimmed name up to its first white space.
QString firstNameOf(const QString& name);
// Runs of white space as one blank, trimmed.
QString oneLine(const QString& text);
// oneLine of the text; none when absent or empty.
std::optional<QString> caption(const std::optional<QString>& text);
std::optional<TlMessageTick> tickOf(const ChatListEntry& entry);

}  // namespace talvio
