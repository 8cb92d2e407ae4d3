#include "features/chats/presentation/chat_list/chat_list_labels.h"

#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"
#include "core/utils/overloaded.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <variant>

namespace talvio {

namespace {


QString person(const PersonRef& ref, const AppLocalizations& texts) { return displayPersonName(ref.name, texts); }

QString withCaption(const QString& kind, const std::optional<QString>& text, const AppLocalizations& texts) {
  const auto shown = caption(text);
  return shown ? texts.chatListPreviewAlbumCaption(kind, *shown) : kind;
}

QString albumKind(const AlbumContent& album, const AppLocalizations& texts) {
  const int count = static_cast<int>(album.items.size());
  if (album.isMixed()) return texts.messageKindAlbumMixed(count);
  if (album.videoCount() > 0 && album.photoCount() == 0) return texts.messageKindAlbumVideos(count);
  return texts.messageKindAlbumPhotos(count);
}

}  // namespace

QString chatListTimeLabel(const QDateTime& time, const QString& localeName, const QDateTime& now, bool use24Hour) {
  const QDateTime local = time.toLocalTime();
  const QDate day = local.date();
  const QDate today = now.toLocalTime().date();
  // Whole calendar days, untouched by daylight-saving changes.
  const qint64 days = day.daysTo(today);
  const QLocale locale(localeName);
  if (days <= 0) {
    if (use24Hour) return locale.toString(local.time(), QStringLiteral("HH:mm"));
    return locale.toString(local.time(), QStringLiteral("h:mm AP"));
  }
  if (days <= 6) return locale.toString(day, QStringLiteral("ddd"));
  if (day.year() == today.year()) return locale.toString(day, QStringLiteral("d MMM"));
  return locale.toString(day, QStringLiteral("d MMM yyyy"));
}

QString chatListPreview(const ChatListEntry& entry, const AppLocalizations& texts) {
  if (!entry.lastContent) return ChatTexts::of(texts).chatListNoMessages();
  const QString text = contentPreview(*entry.lastContent, texts);
  if (!entry.isGroup || entry.lastContent->is<SystemContent>()) return text;
  if (entry.sentByMe) return texts.chatListPreviewFrom(ChatTexts::of(texts).chatListYou(), text);
  if (entry.lastSender) return texts.chatListPreviewFrom(firstNameOf(person(*entry.lastSender, texts)), text);
  return text;
}

QString contentPreview(const MessageContent& content, const AppLocalizations& texts) {
  return std::visit(
      Overloaded{
          [](const TextContent& c) { return oneLine(c.text); },
          [&](const ImageContent& c) {
            const auto shown = caption(c.caption);
            return shown ? texts.chatListPreviewPhotoCaption(*shown) : ChatTexts::of(texts).chatListPreviewPhoto();
          },
          [&](const VideoContent& c) {
            const auto shown = caption(c.caption);
            return shown ? texts.chatListPreviewVideoCaption(*shown) : ChatTexts::of(texts).chatListPreviewVideo();
          },
          [&](const AlbumContent& c) { return withCaption(albumKind(c, texts), c.caption, texts); },
          [](const FileContent& c) { return oneLine(c.attachment.fileName); },
          [&](const VoiceContent& c) {
            if (content.isVoiceWithoutLength()) return ChatTexts::of(texts).chatListPreviewVoiceMessage();
            return texts.chatListPreviewVoice(formatClockDuration(c.duration));
          },
          [&](const StickerContent&) { return ChatTexts::of(texts).chatListPreviewSticker(); },
          [&](const LocationContent&) { return ChatTexts::of(texts).chatListPreviewLocation(); },
          [&](const CallLogContent& c) { return callPreview(c.media, c.result, c.duration, texts); },
          [&](const SystemContent& c) { return systemPreview(c.event, texts); },
      },
      content.variant());
}

QString systemPreview(const SystemEvent& event, const AppLocalizations& texts) {
  return std::visit(
      Overloaded{
          [&](const GroupCreatedEvent& e) {
            return e.byAdministrator ? ChatTexts::of(texts).chatListSystemAdminCreated(e.title)
                                     : texts.chatListSystemGroupCreated(person(e.by, texts), e.title);
          },
          [&](const MembersAddedEvent& e) {
            return e.byAdministrator ? ChatTexts::of(texts).chatListSystemAdminAdded(names(e.members, texts))
                                     : texts.chatListSystemMembersAdded(person(e.by, texts), names(e.members, texts));
          },
          [&](const MemberRemovedEvent& e) {
            return e.byAdministrator ? ChatTexts::of(texts).chatListSystemAdminRemoved(person(e.member, texts))
                                     : texts.chatListSystemMemberRemoved(person(e.by, texts), person(e.member, texts));
          },
          [&](const MemberLeftEvent& e) { return texts.chatListSystemMemberLeft(person(e.member, texts)); },
          [&](const GroupRenamedEvent& e) {
            return e.byAdministrator ? ChatTexts::of(texts).chatListSystemAdminRenamed(e.title)
                                     : texts.chatListSystemGroupRenamed(person(e.by, texts), e.title);
          },
          [&](const GroupPhotoChangedEvent& e) { return texts.chatListSystemGroupPhotoChanged(person(e.by, texts)); },
          [&](const RoleChangedEvent& e) {
            const QString by = person(e.by, texts);
            const QString member = person(e.member, texts);
            if (e.automatic) return ChatTexts::of(texts).chatListSystemNowOwner(member);
            if (e.byAdministrator) {
              switch (e.role) {
                case GroupRole::owner:
                  return ChatTexts::of(texts).chatListSystemAdminMadeOwner(member);
                case GroupRole::admin:
                  return texts.chatListSystemMadeAdmin(by, member);
                case GroupRole::member:
                  break;
              }
              return ChatTexts::of(texts).chatListSystemMadeMemberPlain(by, member);
            }
            switch (e.role) {
              case GroupRole::owner:
                return texts.chatListSystemMadeOwner(by, member);
              case GroupRole::admin:
                return texts.chatListSystemMadeAdmin(by, member);
              case GroupRole::member:
                break;
            }
            return texts.chatListSystemMadeMember(by, member);
          },
          [&](const MessagePinnedEvent& e) {
            return oneLine(ChatTexts::of(texts).chatListSystemPinned(person(e.by, texts)));
          },
          [&](const OtherSystemEvent& e) {
            const auto text = caption(e.text);
            return text ? *text : ChatTexts::of(texts).chatListPreviewChatUpdated();
          },
      },
      event.variant());
}

QString callPreview(CallMedia media, CallResult result, std::optional<std::chrono::microseconds> duration,
                    const AppLocalizations& texts) {
  const bool video = media == CallMedia::video;
  switch (result) {
    case CallResult::missed:
      return video ? ChatTexts::of(texts).chatListCallMissedVideo() : ChatTexts::of(texts).chatListCallMissedVoice();
    case CallResult::declined:
      return video ? ChatTexts::of(texts).chatListCallDeclinedVideo()
                   : ChatTexts::of(texts).chatListCallDeclinedVoice();
    case CallResult::answered:
      break;
  }
  const QString label = video ? ChatTexts::of(texts).chatListCallVideo() : ChatTexts::of(texts).chatListCallVoice();
  if (!duration) return label;
  return texts.chatListPreviewAlbumCaption(label, formatClockDuration(*duration));
}

QString formatClockDuration(std::chrono::microseconds duration) {
  const qint64 totalSeconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
  const qint64 minutes = totalSeconds / 60;
  const qint64 seconds = totalSeconds - 60 * minutes;
  const qint64 hours = totalSeconds / 3600;
  const QString ss = QStringLiteral("%1").arg(seconds, 2, 10, QLatin1Char('0'));
  if (hours < 1) return QString::number(minutes) + QLatin1Char(':') + ss;
  return QString::number(hours) + QLatin1Char(':') +
         QStringLiteral("%1").arg(minutes - 60 * hours, 2, 10, QLatin1Char('0')) + QLatin1Char(':') + ss;
}

QString names(const QList<PersonRef>& people, const AppLocalizations& texts) {
  QStringList shown;
  for (const PersonRef& p : people) shown.append(person(p, texts));
  if (shown.isEmpty()) return QString();
  if (shown.size() == 1) return shown.front();
  const QString last = shown.takeLast();
  return texts.chatListNamesAnd(shown.join(QStringLiteral(", ")), last);
}

QString firstNameOf(const QString& name) {
  const QString trimmed = name.trimmed();
  for (qsizetype i = 0; i < trimmed.size(); ++i) {
    if (trimmed.at(i).isSpace()) return trimmed.left(i);
  }
  return trimmed;
}

QString oneLine(const QString& text) {
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  QString result = text;
  result.replace(spaces, QStringLiteral(" "));
  return result.trimmed();
}

std::optional<QString> caption(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString line = oneLine(*text);
  if (line.isEmpty()) return std::nullopt;
  return line;
}

std::optional<TlMessageTick> tickOf(const ChatListEntry& entry) {
  if (!entry.myStatus) return std::nullopt;
  switch (*entry.myStatus) {
    case MessageStatus::sending:
      return TlMessageTick::sending;
    case MessageStatus::sent:
      return TlMessageTick::sent;
    case MessageStatus::read:
      return TlMessageTick::read;
    case MessageStatus::failed:
      break;
  }
  return TlMessageTick::failed;
}

}  // namespace talvio
