#pragma once

#include "features/media/domain/media_send_report.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <variant>

namespace talvio {

class AppLocalizations;
class ProviderContainer;

struct AttachFailed {
  bool operator==(const AttachFailed&) const = default;
};
struct AttachDenied {
  bool operator==(const AttachDenied&) const = default;
};
struct AttachNoCamera {
  bool operator==(const AttachNoCamera&) const = default;
};
struct AttachUnreadable {
  int count = 0;
  bool operator==(const AttachUnreadable&) const = default;
};
struct AttachTooLarge {
  QString fileName;
  qint64 sizeBytes = 0;
  bool operator==(const AttachTooLarge&) const = default;
};
struct AttachTooLargeMany {
  int count = 0;
  bool operator==(const AttachTooLargeMany&) const = default;
};
// What attaching went wrong with: one line above the chat's composer.
using AttachNotice =
    std::variant<AttachFailed, AttachDenied, AttachNoCamera, AttachUnreadable, AttachTooLarge, AttachTooLargeMany>;

// The notice a send report calls for: files over their limits first (one
// named, or how many), else how many could not be opened; none when all went.
std::optional<AttachNotice> attachNoticeFor(const MediaSendReport& report);
QString attachNoticeText(const AttachNotice& notice, const AppLocalizations& texts);
// "10.0 MB", "50 MB", "2.0 GB": one decimal below 30 MB and from 99 to 110 MB.
QString formatLimitSize(qint64 bytes);

// Shows the notice above the chat's composer.
void showAttachNotice(ProviderContainer& container, const QString& chatId, const AttachNotice& notice,
                      const AppLocalizations& texts);
// The server id of the message the chat's composer replies to; none unless replying.
std::optional<QString> composerReplyTo(ProviderContainer& container, const QString& chatId);
// After a send: ends the reply when something went with the reply target, then
// shows the report's notice.
void finishMediaSend(ProviderContainer& container, const QString& chatId, const MediaSendReport& report,
                     const AppLocalizations& texts, const std::optional<QString>& replyTo);

}  // namespace talvio
