#pragma once

#include "features/messages/domain/message_content.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace talvio {

class AppLocalizations;
struct Attachment;
struct Chat;
struct Person;

// Short English texts for message contents: previews, system lines, call
// logs, durations and sizes. Pure and total: every input has a text.
QString messagePreviewText(const MessageContent& content, const AppLocalizations& texts);
QString systemEventText(const SystemEvent& event, const AppLocalizations& texts);
QString callLogText(const CallLogContent& call, const AppLocalizations& texts, bool outgoing = false);
// 0:07, 12:30, 1:02:03.
QString formatMediaDuration(std::chrono::microseconds duration);
QString albumKindText(const AlbumContent& album, const AppLocalizations& texts);
// "PDF · 2.3 MB", or the size alone when the name has no extension.
QString fileDetails(const Attachment& attachment);
// 1023 B, 1 KB, 1024 KB, 1.0 MB.
QString formatFileSize(qint64 bytes);
// The person's name, else the direct chat's peer name for its peer, else empty.
QString senderNameIn(const Chat* chat, const QString& senderId, const Person* person);
// The text a composer edits for a content: a caption or a text; none for the rest.
std::optional<QString> editableTextOf(const MessageContent& content);

}  // namespace talvio
