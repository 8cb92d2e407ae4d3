/*
 * Turns message contents, system events, call results, durations and sizes into the localized text
 * shown for them. Two parallel paths start from a MessageContent: messagePreviewText keeps texts
 * and captions as written, while contentPreview folds them to one line through oneLine. The first
 * hands system lines and call logs to systemEventText and callLogText, the second to systemPreview
 * and callPreview. systemPreview goes back to systemEventText for the events that read alike in
 * both, so a change to those texts shows up on both paths.
 */
#include "shared/l10n/message_labels.h"

#include "core/utils/file_names.h"
#include "core/utils/overloaded.h"
#include "features/chats/domain/chat.h"
#include "features/messages/domain/attachment.h"
#include "features/people/domain/person.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <variant>

namespace talvio {

namespace {

using namespace Qt::StringLiterals;

// Person names in both forms of a system line and in names() pass through here, so a person reads
// the same in each of them.
QString personLabel(const PersonRef& person, const AppLocalizations& texts) {
  return displayPersonName(person.name, texts);
}

// The label, " · " and the caption as written, when the caption has words.
QString labelWithCaption(const QString& label, const std::optional<QString>& caption) {
  // Only the test trims: a caption of two blanks gives the bare label, while one that has words is
  // appended with its own blanks and line breaks kept.
  if (!caption || caption->trimmed().isEmpty()) return label;
  return label + u" · "_s + *caption;
}

// The caption on one line; none when absent or without words.
std::optional<QString> previewCaption(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString line = oneLine(*text);
  // oneLine has trimmed already, so a caption made only of blanks and line breaks is empty by now
  // and counts as absent.
  if (line.isEmpty()) return std::nullopt;
  return line;
}

}  // namespace

QString messagePreviewText(const MessageContent& content, const AppLocalizations& texts) {
  const ChatTexts& chat = texts.chats();
  return content.visit(Overloaded{
      [](const TextContent& c) { return c.text; },
      [&](const ImageContent& c) { return labelWithCaption(chat.chatListPreviewPhoto(), c.caption); },
      [&](const VideoContent& c) { return labelWithCaption(chat.chatListPreviewVideo(), c.caption); },
      [&](const AlbumContent& c) { return labelWithCaption(albumKindText(c, texts), c.caption); },
      [](const FileContent& c) { return shownFileName(c.attachment.fileName); },
      [&](const VoiceContent& c) {
        // The count is in microseconds, so this catches a zero or negative length. A recording of
        // half a second passes and reads 0:00.
        if (c.duration.count() < 1) return chat.chatListPreviewVoiceMessage();
        return texts.chatListPreviewVoice(formatMediaDuration(c.duration));
      },
      [&](const StickerContent& c) {
        // An alternative text that is present but empty counts as absent, and the sticker label
        // takes its place.
        return c.altText && !c.altText->isEmpty() ? *c.altText : chat.chatListPreviewSticker();
      },
      [&](const LocationContent&) { return chat.chatListPreviewLocation(); },
      [&](const CallLogContent& c) { return callLogText(c, texts); },
      [&](const SystemContent& c) { return systemEventText(c.event, texts); },
  });
}

QString systemEventText(const SystemEvent& event, const AppLocalizations& texts) {
  return std::visit(
      Overloaded{
          [&](const GroupCreatedEvent& e) {
            // The administrator texts take no actor, so e.by is not read on this branch. The same
            // split returns for members added, members removed and renames.
            return e.byAdministrator ? texts.messageSystemCreatedByAdmin(e.title)
                                     : texts.chatListSystemGroupCreated(personLabel(e.by, texts), e.title);
          },
          [&](const MembersAddedEvent& e) {
            const QString added = names(e.members, texts);
            return e.byAdministrator ? texts.messageSystemAddedByAdmin(added)
                                     : texts.chatListSystemMembersAdded(personLabel(e.by, texts), added);
          },
          [&](const MemberRemovedEvent& e) {
            const QString member = personLabel(e.member, texts);
            return e.byAdministrator ? texts.messageSystemRemovedByAdmin(member)
                                     : texts.chatListSystemMemberRemoved(personLabel(e.by, texts), member);
          },
          [&](const MemberLeftEvent& e) { return texts.chatListSystemMemberLeft(personLabel(e.member, texts)); },
          [&](const GroupRenamedEvent& e) {
            return e.byAdministrator ? texts.messageSystemRenamedByAdmin(e.title)
                                     : texts.chatListSystemGroupRenamed(personLabel(e.by, texts), e.title);
          },
          [&](const GroupPhotoChangedEvent& e) {
            return texts.chatListSystemGroupPhotoChanged(personLabel(e.by, texts));
          },
          [&](const RoleChangedEvent& e) {
            const QString member = personLabel(e.member, texts);
            // Tested before anything else: an automatic change is worded as becoming the owner,
            // without a look at e.role or e.by.
            if (e.automatic) return texts.messageSystemNowOwner(member);
            // The administrator wording covers ownership alone. An administrator's change to
            // member or admin goes on to the switch, where the text names e.by.
            if (e.byAdministrator && e.role == GroupRole::owner) return texts.messageSystemMadeOwnerByAdmin(member);
            const QString by = personLabel(e.by, texts);
            switch (GroupRole::Value(e.role)) {
              case GroupRole::member:
                return texts.messageSystemMadeMember(by, member);
              case GroupRole::admin:
                return texts.chatListSystemMadeAdmin(by, member);
              // Leaves the switch so that the return below it serves the owner, which also gives
              // the lambda a return on every path.
              case GroupRole::owner:
                break;
            }
            return texts.chatListSystemMadeOwner(by, member);
          },
          [&](const MessagePinnedEvent& e) { return texts.messageSystemPinned(personLabel(e.by, texts)); },
          [&](const OtherSystemEvent& e) { return e.text ? *e.text : texts.chats().chatListPreviewChatUpdated(); },
      },
      event.variant());
}

QString callLogText(const CallLogContent& call, const AppLocalizations& texts, bool outgoing) {
  const ChatTexts& chat = texts.chats();
  const bool voice = call.media == CallMedia::voice;
  switch (call.result) {
    case CallResult::missed:
      // The direction matters for missed calls only: the caller reads that nobody answered, the
      // other side that a call was missed. Declined and answered calls read the same from both
      // ends.
      if (outgoing) return voice ? chat.callLogVoiceNoAnswer() : chat.callLogVideoNoAnswer();
      return voice ? chat.chatListCallMissedVoice() : chat.chatListCallMissedVideo();
    case CallResult::declined:
      return voice ? chat.chatListCallDeclinedVoice() : chat.chatListCallDeclinedVideo();
    case CallResult::answered:
      break;
  }
  const qint64 micros = call.duration ? call.duration->count() : 0;
  // Whole minutes, rounded down: 119 seconds give 1 and 59 seconds give 0. A negative length is
  // held at 0, as is an absent one. The template argument is spelled out because the two operands
  // differ in type.
  const int minutes = int(std::max<qint64>(0, micros / 60000000));
  return voice ? texts.messageCallVoice(minutes) : texts.messageCallVideo(minutes);
}

QString contentPreview(const MessageContent& content, const AppLocalizations& texts) {
  const ChatTexts& chat = texts.chats();
  return content.visit(Overloaded{
      [](const TextContent& c) { return oneLine(c.text); },
      [&](const ImageContent& c) {
        // The caption goes into a localized text of its own here, where messagePreviewText joins
        // label and caption with a fixed separator.
        const auto shown = previewCaption(c.caption);
        return shown ? texts.chatListPreviewPhotoCaption(*shown) : chat.chatListPreviewPhoto();
      },
      [&](const VideoContent& c) {
        const auto shown = previewCaption(c.caption);
        return shown ? texts.chatListPreviewVideoCaption(*shown) : chat.chatListPreviewVideo();
      },
      [&](const AlbumContent& c) {
        const QString kind = albumKindText(c, texts);
        const auto shown = previewCaption(c.caption);
        return shown ? texts.chatListPreviewAlbumCaption(kind, *shown) : kind;
      },
      [](const FileContent& c) { return oneLine(shownFileName(c.attachment.fileName)); },
      [&](const VoiceContent& c) {
        // Asks the content as a whole, the same test by which LocalCache decides whether to look
        // for a missing length in the store.
        if (content.isVoiceWithoutLength()) return chat.chatListPreviewVoiceMessage();
        return texts.chatListPreviewVoice(formatMediaDuration(c.duration));
      },
      [&](const StickerContent&) { return chat.chatListPreviewSticker(); },
      [&](const LocationContent&) { return chat.chatListPreviewLocation(); },
      [&](const CallLogContent& c) { return callPreview(c.media, c.result, c.duration, texts); },
      [&](const SystemContent& c) { return systemPreview(c.event, texts); },
  });
}

QString systemPreview(const SystemEvent& event, const AppLocalizations& texts) {
  // Events by an administrator, automatic changes and pins read as in the thread.
  const auto asInThread = [&] { return oneLine(systemEventText(event, texts)); };
  return std::visit(
      Overloaded{
          [&](const GroupCreatedEvent& e) {
            // Each branch that returns asInThread leaves the choice of words to systemEventText,
            // which tests the same flags again.
            if (e.byAdministrator) return asInThread();
            return texts.chatListSystemGroupCreated(personLabel(e.by, texts), e.title);
          },
          [&](const MembersAddedEvent& e) {
            if (e.byAdministrator) return asInThread();
            return texts.chatListSystemMembersAdded(personLabel(e.by, texts), names(e.members, texts));
          },
          [&](const MemberRemovedEvent& e) {
            if (e.byAdministrator) return asInThread();
            return texts.chatListSystemMemberRemoved(personLabel(e.by, texts), personLabel(e.member, texts));
          },
          [&](const MemberLeftEvent& e) { return texts.chatListSystemMemberLeft(personLabel(e.member, texts)); },
          [&](const GroupRenamedEvent& e) {
            if (e.byAdministrator) return asInThread();
            return texts.chatListSystemGroupRenamed(personLabel(e.by, texts), e.title);
          },
          [&](const GroupPhotoChangedEvent& e) {
            return texts.chatListSystemGroupPhotoChanged(personLabel(e.by, texts));
          },
          [&](const RoleChangedEvent& e) {
            if (e.automatic || e.byAdministrator) return asInThread();
            const QString by = personLabel(e.by, texts);
            const QString member = personLabel(e.member, texts);
            // Reached only for changes made by a group's own people. Here the member case is the
            // one that leaves the switch for the final return.
            switch (GroupRole::Value(e.role)) {
              case GroupRole::owner:
                return texts.chatListSystemMadeOwner(by, member);
              case GroupRole::admin:
                return texts.chatListSystemMadeAdmin(by, member);
              case GroupRole::member:
                break;
            }
            return texts.chatListSystemMadeMember(by, member);
          },
          [&](const MessagePinnedEvent&) { return asInThread(); },
          [&](const OtherSystemEvent& e) {
            // previewCaption serves for any optional text: a line holding only white space yields
            // none, and the general text about an updated chat is shown instead.
            const auto text = previewCaption(e.text);
            return text ? *text : texts.chats().chatListPreviewChatUpdated();
          },
      },
      event.variant());
}

QString callPreview(CallMedia media, CallResult result, std::optional<std::chrono::microseconds> duration,
                    const AppLocalizations& texts) {
  const ChatTexts& chat = texts.chats();
  const bool video = media == CallMedia::video;
  switch (result) {
    case CallResult::missed:
      return video ? chat.chatListCallMissedVideo() : chat.chatListCallMissedVoice();
    case CallResult::declined:
      return video ? chat.chatListCallDeclinedVideo() : chat.chatListCallDeclinedVoice();
    case CallResult::answered:
      break;
  }
  const QString label = video ? chat.chatListCallVideo() : chat.chatListCallVoice();
  // Only answered calls get this far. One without a known length shows its label alone rather than
  // a length of 0:00.
  if (!duration) return label;
  // The album caption text is reused as a pattern of label and detail: a video call of 90 seconds
  // passes the video label and "1:30".
  return texts.chatListPreviewAlbumCaption(label, formatMediaDuration(*duration));
}

// The kinds that answer true are listed by type instead of caught by a plain auto, so that a new
// kind needs a decision here and does not slip in as true.
bool previewNamesSender(const MessageContent& content) {
  return content.visit(Overloaded{
      [](const SystemContent&) { return false; },
      [](const OneOf<TextContent, ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent,
                     StickerContent, LocationContent, CallLogContent> auto&) { return true; },
  });
}

QString formatMediaDuration(std::chrono::microseconds duration) {
  // A negative length is treated as zero, which keeps minus signs out of the parts computed below.
  const qint64 micros = duration.count() < 0 ? 0 : duration.count();
  // Fractions of a second are dropped, so 7.9 seconds read 0:07. For 3723 seconds the steps give
  // 62 total minutes, 1 hour, 2 minutes and 3 seconds, shown as 1:02:03.
  const qint64 totalSeconds = micros / 1000000;
  const qint64 totalMinutes = totalSeconds / 60;
  const qint64 hours = totalMinutes / 60;
  const qint64 minutes = totalMinutes - 60 * hours;
  const qint64 seconds = totalSeconds - 60 * totalMinutes;
  const QString secondsText = QString::number(seconds).rightJustified(2, u'0');
  // Minutes are padded to two digits only behind an hour: 750 seconds read 12:30 and 65 seconds
  // read 1:05.
  if (hours == 0) return QString::number(minutes) + u':' + secondsText;
  return QString::number(hours) + u':' + QString::number(minutes).rightJustified(2, u'0') + u':' + secondsText;
}

QString albumKindText(const AlbumContent& album, const AppLocalizations& texts) {
  const int videos = album.videoCount();
  // Photos are whatever is not counted as a video, so the two counts add up to the number of
  // items.
  const int photos = int(album.items.size()) - videos;
  // Tested first, so an album without items reads as zero photos. A mixed album passes its total:
  // 3 photos and 1 video give 4.
  if (videos == 0) return texts.messageKindAlbumPhotos(photos);
  if (photos == 0) return texts.messageKindAlbumVideos(videos);
  return texts.messageKindAlbumMixed(int(album.items.size()));
}

QString formatFileSize(qint64 bytes) {
  // 1048576 is 1024 times 1024. Taking this case first leaves 1024 to 1048575 bytes for the last
  // line.
  if (bytes >= 1048576) return QString::number(double(bytes) / 1048576.0, 'f', 1) + u" MB"_s;
  if (bytes < 1024) return QString::number(bytes) + u" B"_s;
  // Rounds to the nearest whole number, halves upwards: 1536 bytes are 1.5 and read 2 KB, and
  // 1048575 bytes read 1024 KB.
  return QString::number(qint64(std::llround(double(bytes) / 1024.0))) + u" KB"_s;
}

QString fileDetails(const Attachment& attachment) {
  const QString size = formatFileSize(attachment.sizeBytes);
  const qsizetype dot = attachment.fileName.lastIndexOf(u'.');
  // Covers a name without a dot and one that ends in a dot. Otherwise the part after the last dot
  // counts, so "a.tar.gz" gives GZ.
  if (dot < 0 || dot == attachment.fileName.size() - 1) return size;
  return attachment.fileName.mid(dot + 1).toUpper() + u" · "_s + size;
}

QString names(const QList<PersonRef>& people, const AppLocalizations& texts) {
  QStringList shown;
  for (const PersonRef& person : people) shown.append(personLabel(person, texts));
  // takeLast below needs a list that is not empty.
  if (shown.isEmpty()) return QString();
  if (shown.size() == 1) return shown.front();
  // Taken off in a statement of its own, before the join: with A, B and C, last is C and the join
  // gives "A, B". Inside the call, the order of the two arguments would be unspecified.
  const QString last = shown.takeLast();
  return texts.chatListNamesAnd(shown.join(u", "_s), last);
}

QString oneLine(const QString& text) {
  // Static, so the pattern is built once and shared by later calls.
  static const QRegularExpression spaces(u"\\s+"_s);
  // replace edits the string in place, so it works on a copy of the caller's text.
  QString result = text;
  result.replace(spaces, u" "_s);
  return result.trimmed();
}

QString senderNameIn(const Chat* chat, const QString& senderId, const Person* person) {
  if (person && !person->name.isEmpty()) return person->name;
  if (chat) {
    // The id has to match the peer's, otherwise the user's own messages in a direct chat would
    // carry the other person's name. Both pointers may be null.
    if (const auto* direct = chat->kind.as<DirectChatKind>(); direct && direct->peerId == senderId) {
      return direct->peerName;
    }
  }
  return {};
}

}  // namespace talvio
