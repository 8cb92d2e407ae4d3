/*
 * Turns a chat list entry into the short texts and the tick of its row. The functions keep no
 * state: the time, the locale and the clock style are passed in, so the same arguments give the
 * same label.
 */
#include "features/chats/presentation/chat_list/chat_list_labels.h"

#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"
#include "shared/l10n/message_labels.h"

#include <QLocale>
#include <QTimeZone>

namespace talvio {

QString chatListTimeLabel(const QDateTime& time, const QString& localeName, const QDateTime& now, bool use24Hour) {
  const QDateTime local = time.toLocalTime();
  const QDate day = local.date();
  const QDate today = now.toLocalTime().date();
  // Whole calendar days, untouched by daylight-saving changes.
  const qint64 days = day.daysTo(today);
  const QLocale locale(localeName);
  // A time on a later day than now gives a negative count and is shown as a time of day, like
  // today's.
  if (days <= 0) {
    if (use24Hour) return locale.toString(local.time(), QStringLiteral("HH:mm"));
    return locale.toString(local.time(), QStringLiteral("h:mm AP"));
  }
  // Seen on 10 March, 4 March is 6 days back and shows its weekday. 3 March is 7 back and shows
  // the date, as its weekday would be the same as today's.
  if (days <= 6) return locale.toString(day, QStringLiteral("ddd"));
  // Compares calendar years, not a span of 365 days: on 8 January, 31 December is 8 days back and
  // still shows its year.
  if (day.year() == today.year()) return locale.toString(day, QStringLiteral("d MMM"));
  return locale.toString(day, QStringLiteral("d MMM yyyy"));
}

QString chatListPreview(const ChatListEntry& entry, const AppLocalizations& texts) {
  if (!entry.lastContent) return texts.chats().chatListNoMessages();
  const QString text = contentPreview(*entry.lastContent, texts);
  if (!entry.isGroup || !previewNamesSender(*entry.lastContent)) return text;
  // Checked before the sender, so the user's own message reads "You" even when lastSender is set.
  if (entry.sentByMe) return texts.chatListPreviewFrom(texts.chats().chatListYou(), text);
  if (entry.lastSender) {
    return texts.chatListPreviewFrom(firstNameOf(displayPersonName(entry.lastSender->name, texts)), text);
  }
  // A group message with no known sender shows its content alone.
  return text;
}

// " Ann Lee " gives "Ann"; a name of white space alone gives an empty string.
QString firstNameOf(const QString& name) {
  const QString trimmed = name.trimmed();
  for (qsizetype i = 0; i < trimmed.size(); ++i) {
    if (trimmed.at(i).isSpace()) return trimmed.left(i);
  }
  return trimmed;
}

std::optional<TlMessageTick> tickOf(const ChatListEntry& entry) {
  // Without a status of the user's own there is no tick at all, which differs from the failed
  // tick.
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
