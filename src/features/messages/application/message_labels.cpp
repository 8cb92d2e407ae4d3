/*
 * Turns message contents into the short texts of previews, system lines and call logs.
 * messagePreviewText picks a branch by the content's type and passes calls, system events and
 * albums on to the functions here that word them. Durations and sizes are formatted from whole
 * numbers, and the wording comes from AppLocalizations or its ChatTexts. Nothing here keeps state,
 * so the functions can be called in any order.
 */
#include "features/messages/application/message_labels.h"

#include "features/chats/domain/chat.h"
#include "features/messages/domain/attachment.h"
#include "features/people/domain/person.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"

#include <QStringList>

#include <cmath>

namespace talvio {

namespace {

using namespace Qt::StringLiterals;

// A caption of blanks counts as none. Any other caption is added as it stands, with its outer
// spaces, since trimming serves only the test.
QString withCaption(const QString& label, const std::optional<QString>& caption) {
  if (!caption || caption->trimmed().isEmpty()) return label;
  return label + u" · "_s + *caption;
}

QString nameOf(const PersonRef& person, const AppLocalizations& texts) { return displayPersonName(person.name, texts); }

// Taking the last name out first leaves the rest for the comma list: for A, B and C the text gets
// "A, B" and "C". No people give an empty string, and one name needs no joining text.
QString namesOf(const QList<PersonRef>& people, const AppLocalizations& texts) {
  QStringList names;
  for (const PersonRef& person : people) names << nameOf(person, texts);
  if (names.isEmpty()) return {};
  if (names.size() == 1) return names.front();
  const QString last = names.takeLast();
  return texts.chatListNamesAnd(names.join(u", "_s), last);
}

}  // namespace

// Each unit is cut down, not rounded, so 7.9 seconds read 0:07. For 3723000000 microseconds: 3723
// seconds, 62 minutes, 1 hour, leaving 2 minutes and 3 seconds, so "1:02:03". A negative duration
// counts as zero and gives "0:00".
QString formatMediaDuration(std::chrono::microseconds duration) {
  const qint64 micros = duration.count() < 0 ? 0 : duration.count();
  const qint64 totalSeconds = micros / 1000000;
  const qint64 totalMinutes = totalSeconds / 60;
  const qint64 hours = totalMinutes / 60;
  const qint64 minutes = totalMinutes - 60 * hours;
  const qint64 seconds = totalSeconds - 60 * totalMinutes;
  const QString secondsText = QString::number(seconds).rightJustified(2, u'0');
  if (hours == 0) return QString::number(minutes) + u':' + secondsText;
  return QString::number(hours) + u':' + QString::number(minutes).rightJustified(2, u'0') + u':' + secondsText;
}

// The unit is chosen from the raw byte count before rounding. So 1048575 bytes still show as 1024
// KB, and one byte more shows as 1.0 MB. Kilobytes round to the nearest whole number: 1536 bytes
// are 1.5 and give 2 KB.
QString formatFileSize(qint64 bytes) {
  if (bytes >= 1048576) return QString::number(double(bytes) / 1048576.0, 'f', 1) + u" MB"_s;
  if (bytes < 1024) return QString::number(bytes) + u" B"_s;
  return QString::number(qint64(std::llround(double(bytes) / 1024.0))) + u" KB"_s;
}

QString fileDetails(const Attachment& attachment) {
  const QString size = formatFileSize(attachment.sizeBytes);
  const qsizetype dot = attachment.fileName.lastIndexOf(u'.');
  // A trailing dot leaves nothing to name as the type, so it is treated like a missing dot. Only
  // the part after the last dot counts: "a.tar.gz" gives "GZ".
  if (dot < 0 || dot == attachment.fileName.size() - 1) return size;
  return attachment.fileName.mid(dot + 1).toUpper() + u" · "_s + size;
}

// Whatever is not a video counts as a photo. An album without items has no videos either, so it
// takes the photo text with a count of 0. The mixed text gets the total, not the two counts.
QString albumKindText(const AlbumContent& album, const AppLocalizations& texts) {
  const int videos = album.videoCount();
  const int photos = int(album.items.size()) - videos;
  if (videos == 0) return texts.messageKindAlbumPhotos(photos);
  if (photos == 0) return texts.messageKindAlbumVideos(videos);
  return texts.messageKindAlbumMixed(int(album.items.size()));
}

// The direction changes only the missed case, where the caller reads "No answer" instead of a
// missed call. messagePreviewText leaves outgoing at its default, false.
QString callLogText(const CallLogContent& call, const AppLocalizations& texts, bool outgoing) {
  const ChatTexts& chat = ChatTexts::of(texts);
  const bool voice = call.media == CallMedia::voice;
  switch (call.result) {
    case CallResult::missed:
      if (outgoing) return voice ? u"Voice call · No answer"_s : u"Video call · No answer"_s;
      return voice ? chat.chatListCallMissedVoice() : chat.chatListCallMissedVideo();
    case CallResult::declined:
      return voice ? chat.chatListCallDeclinedVoice() : chat.chatListCallDeclinedVideo();
    case CallResult::answered:
      break;
  }
  // Only answered calls get here. Minutes are cut down: 119 seconds give 1 and 59 seconds give 0.
  // A missing or negative duration also gives 0, so the text functions never receive a negative
  // count.
  const qint64 micros = call.duration ? call.duration->count() : 0;
  const int minutes = int(std::max<qint64>(0, micros / 60000000));
  return voice ? texts.messageCallVoice(minutes) : texts.messageCallVideo(minutes);
}

// Tries the event types one after another and returns at the first match. Where an event has
// byAdministrator set, the text leaves out the acting person and names only the title or the
// members. An event that yields no text of its own ends at the general "chat updated" line.
QString systemEventText(const SystemEvent& event, const AppLocalizations& texts) {
  if (const auto* e = event.as<GroupCreatedEvent>()) {
    return e->byAdministrator ? texts.messageSystemCreatedByAdmin(e->title)
                              : texts.chatListSystemGroupCreated(nameOf(e->by, texts), e->title);
  }
  if (const auto* e = event.as<MembersAddedEvent>()) {
    const QString names = namesOf(e->members, texts);
    return e->byAdministrator ? texts.messageSystemAddedByAdmin(names)
                              : texts.chatListSystemMembersAdded(nameOf(e->by, texts), names);
  }
  if (const auto* e = event.as<MemberRemovedEvent>()) {
    return e->byAdministrator ? texts.messageSystemRemovedByAdmin(nameOf(e->member, texts))
                              : texts.chatListSystemMemberRemoved(nameOf(e->by, texts), nameOf(e->member, texts));
  }
  if (const auto* e = event.as<MemberLeftEvent>()) return texts.chatListSystemMemberLeft(nameOf(e->member, texts));
  if (const auto* e = event.as<GroupRenamedEvent>()) {
    return e->byAdministrator ? texts.messageSystemRenamedByAdmin(e->title)
                              : texts.chatListSystemGroupRenamed(nameOf(e->by, texts), e->title);
  }
  if (const auto* e = event.as<GroupPhotoChangedEvent>()) {
    return texts.chatListSystemGroupPhotoChanged(nameOf(e->by, texts));
  }
  if (const auto* e = event.as<RoleChangedEvent>()) {
    const QString member = nameOf(e->member, texts);
    // The order matters: an automatic change wins over byAdministrator, and neither of these two
    // texts names who did it. Only after them is the acting person's name needed.
    if (e->automatic) return texts.messageSystemNowOwner(member);
    if (e->byAdministrator && e->role == GroupRole::owner) return texts.messageSystemMadeOwnerByAdmin(member);
    const QString by = nameOf(e->by, texts);
    // There is no default case, so a role outside these three leaves the switch and ends at the
    // general line at the bottom.
    switch (GroupRole::Value(e->role)) {
      case GroupRole::member:
        return texts.messageSystemMadeMember(by, member);
      case GroupRole::admin:
        return texts.chatListSystemMadeAdmin(by, member);
      case GroupRole::owner:
        return texts.chatListSystemMadeOwner(by, member);
    }
  }
  if (const auto* e = event.as<MessagePinnedEvent>()) return texts.messageSystemPinned(nameOf(e->by, texts));
  if (const auto* e = event.as<OtherSystemEvent>()) {
    if (e->text) return *e->text;
  }
  return ChatTexts::of(texts).chatListPreviewChatUpdated();
}

// The branches are chosen at compile time for each type the variant can hold. The last one takes
// whatever type is left and reads its event, so a newly added content type without that member
// won't compile until it gets a branch here.
QString messagePreviewText(const MessageContent& content, const AppLocalizations& texts) {
  const ChatTexts& chat = ChatTexts::of(texts);
  return std::visit(
      [&](const auto& c) -> QString {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, TextContent>) {
          return c.text;
        } else if constexpr (std::is_same_v<C, ImageContent>) {
          return withCaption(chat.chatListPreviewPhoto(), c.caption);
        } else if constexpr (std::is_same_v<C, VideoContent>) {
          return withCaption(chat.chatListPreviewVideo(), c.caption);
        } else if constexpr (std::is_same_v<C, AlbumContent>) {
          return withCaption(albumKindText(c, texts), c.caption);
        } else if constexpr (std::is_same_v<C, FileContent>) {
          // A file is previewed by its name alone; its caption is left out, unlike those of
          // photos, videos and albums.
          return c.attachment.fileName;
        } else if constexpr (std::is_same_v<C, VoiceContent>) {
          // Without a positive duration the plain label is used, so the preview doesn't claim a
          // length of 0:00.
          if (c.duration.count() < 1) return chat.chatListPreviewVoiceMessage();
          return texts.chatListPreviewVoice(formatMediaDuration(c.duration));
        } else if constexpr (std::is_same_v<C, StickerContent>) {
          return c.altText && !c.altText->isEmpty() ? *c.altText : chat.chatListPreviewSticker();
        } else if constexpr (std::is_same_v<C, LocationContent>) {
          return chat.chatListPreviewLocation();
        } else if constexpr (std::is_same_v<C, CallLogContent>) {
          return callLogText(c, texts);
        } else {
          return systemEventText(c.event, texts);
        }
      },
      content.variant());
}

// The peer's name is used only when the sender is that peer. Without the id check, the user's own
// messages in a direct chat would carry the other person's name. Both pointers may be null.
QString senderNameIn(const Chat* chat, const QString& senderId, const Person* person) {
  if (person && !person->name.isEmpty()) return person->name;
  if (chat) {
    if (const auto* direct = chat->kind.as<DirectChatKind>(); direct && direct->peerId == senderId) {
      return direct->peerName;
    }
  }
  return {};
}

// An empty string and no value mean different things: a photo without a caption gives an empty
// text that can be filled in, while a voice message or sticker gives nullopt because it has no
// text to edit.
std::optional<QString> editableTextOf(const MessageContent& content) {
  if (const auto* c = content.as<TextContent>()) return c->text;
  if (const auto* c = content.as<ImageContent>()) return c->caption.value_or(QString());
  if (const auto* c = content.as<VideoContent>()) return c->caption.value_or(QString());
  if (const auto* c = content.as<FileContent>()) return c->caption.value_or(QString());
  if (const auto* c = content.as<AlbumContent>()) return c->caption.value_or(QString());
  return std::nullopt;
}

}  // namespace talvio
