#pragma once

// The texts of message contents: the one-line preview each kind shows in a
// chat row, a notification, a quote, a pin or a search row; system lines,
// call logs, durations and sizes. Pure and total: every kind has a text, and
// a new kind does not build until it has one here.

#include "core/domain/call_media.h"
#include "features/messages/domain/message_content.h"
#include "features/messages/domain/system_event.h"
#include "features/people/domain/person_ref.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace talvio {

class AppLocalizations;
struct Attachment;
struct Chat;
struct Person;

// The preview of a content where the message is quoted, pinned, forwarded,
// reported or found: the text itself, "Photo" or "Video" with the caption, the
// album's kind with its caption, the file's name, the voice length, the
// sticker's alternative text, "Location", the call log line, the system line.
QString messagePreviewText(const MessageContent& content, const AppLocalizations& texts);
QString systemEventText(const SystemEvent& event, const AppLocalizations& texts);
QString callLogText(const CallLogContent& call, const AppLocalizations& texts, bool outgoing = false);

// The preview of a content in a chat row and a notification: one line, a
// caption only when it has words, "Sticker" for every sticker, calls with
// their length.
QString contentPreview(const MessageContent& content, const AppLocalizations& texts);
QString systemPreview(const SystemEvent& event, const AppLocalizations& texts);
QString callPreview(CallMedia media, CallResult result, std::optional<std::chrono::microseconds> duration,
                    const AppLocalizations& texts);
// A group's chat row puts the sender's name before the preview, except for
// system lines, which name their own actors.
bool previewNamesSender(const MessageContent& content);

// 0:07, 12:30, 1:02:03.
QString formatMediaDuration(std::chrono::microseconds duration);
// "3 photos", "1 video", "4 photos and videos".
QString albumKindText(const AlbumContent& album, const AppLocalizations& texts);
// "PDF · 2.3 MB", or the size alone when the name has no extension.
QString fileDetails(const Attachment& attachment);
// 1023 B, 1 KB, 1024 KB, 1.0 MB.
QString formatFileSize(qint64 bytes);
// "A", "A and B", "A, B and C"; blank names read "Unknown".
QString names(const QList<PersonRef>& people, const AppLocalizations& texts);
// Runs of white space as one blank, trimmed.
QString oneLine(const QString& text);
// The person's name, else the direct chat's peer name for its peer, else empty.
QString senderNameIn(const Chat* chat, const QString& senderId, const Person* person);

}  // namespace talvio
