/*
 * Builds the wording of the devices screen from localized templates: joined names, activity and
 * detail lines, the confirmation's body and failure messages. The functions keep no state; the
 * current time and the localizations are passed in by the caller.
 */
#include "features/devices/presentation/device_texts.h"

#include "core/utils/date_labels.h"
#include "l10n/app_localizations.h"

namespace talvio {

QString joinNames(const QStringList& names, const AppLocalizations& texts) {
  // value(0) returns an empty string for an empty list, where at(0) would be out of range.
  if (names.size() <= 1) return names.value(0);
  return texts.devicesNamesAnd(names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.last());
}

QString deviceLastActive(const QDateTime& lastActive, const QDateTime& now, const AppLocalizations& texts) {
  if (lastActive.secsTo(now) < 60) return texts.deviceActiveNow();
  const QDateTime localThen = lastActive.toLocalTime();
  const QDateTime localNow = now.toLocalTime();
  // Counts calendar days in local time, not spans of 24 hours: active at 23:50 and viewed at 00:20
  // is one day, so it reads as yesterday although only 30 minutes have passed.
  const qint64 days = localThen.date().daysTo(localNow.date());
  const QString clock = localThen.toString(QStringLiteral("HH:mm"));
  if (days < 1) return texts.deviceActiveAgo(formatTimeAgo(lastActive, texts, now));
  if (days == 1) return texts.deviceLastActiveYesterday(clock);
  // Compares local years, so 30 December viewed on 2 January shows its year.
  const bool sameYear = localThen.date().year() == localNow.date().year();
  const QString date = formatDatePattern(lastActive, sameYear ? u"d MMM" : u"d MMM y", texts.localeName());
  return texts.deviceLastActiveOn(date, clock);
}

QString deviceDetail(const Device& device, const QDateTime& now, const AppLocalizations& texts) {
  const QString activity =
      device.isCurrent ? texts.deviceActiveNow() : deviceLastActive(device.lastActiveAt, now, texts);
  // An unknown system leaves no dangling separator.
  return device.os.isEmpty() ? activity : texts.deviceDetailJoin(device.os, activity);
}

// With both names and requests the body has two sentences. The sentence about staying signed in
// appears only when there are no names, after the one about requests if there is one.
QString signOutAllBody(const QStringList& names, const QStringList& requests, bool desktop,
                       const AppLocalizations& texts) {
  QStringList sentences;
  if (!names.isEmpty()) {
    const QString joined = joinNames(names, texts);
    sentences << (desktop ? texts.devicesSignOutAllBodyDesktop(joined) : texts.devicesSignOutAllBodyPhone(joined));
  }
  if (!requests.isEmpty()) sentences << texts.devicesSignOutAllRejects(joinNames(requests, texts));
  if (names.isEmpty()) {
    sentences << (desktop ? texts.devicesStaysSignedInDesktop() : texts.devicesStaysSignedInPhone());
  }
  return sentences.join(QLatin1Char(' '));
}

// nullopt means that nothing is to be shown, not that the action succeeded.
std::optional<QString> deviceActionMessage(const AppFailure& failure, DeviceAction action,
                                           const AppLocalizations& texts) {
  if (failure.is<AppFailureNetwork>()) return texts.authNetworkError();
  if (failure.is<AppFailureSessionRevoked>()) return std::nullopt;
  if (failure.is<AppFailureConflict>() || failure.is<AppFailureNotFound>()) {
    if (action == DeviceAction::approval) return texts.devicesApprovalFailed();
    return std::nullopt;
  }
  // Other failures get the general text, including the validation failure that
  // ApiDeviceRepository::signOutDevice returns for the current device.
  return texts.authUnknownError();
}

}  // namespace talvio
