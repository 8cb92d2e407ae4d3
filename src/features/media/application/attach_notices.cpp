/*
 * Turns the outcome of attaching media into at most one line above a chat's composer. After a
 * send, finishMediaSend drives the path: attachNoticeFor picks the notice, attachNoticeText words
 * it and showAttachNotice hands it to the chat's notice state. The reply mode lives in a separate
 * provider, also per chat, which composerReplyTo reads and finishMediaSend clears.
 */
#include "features/media/application/attach_notices.h"

#include "core/di/provider_container.h"
#include "core/utils/file_names.h"
#include "core/utils/overloaded.h"
#include "features/messages/application/conversation_state.h"
#include "l10n/app_localizations.h"
#include "l10n/media_texts.h"

#include <cmath>

namespace talvio {

// Size outranks readability: one file too large and three unreadable ones give AttachTooLarge, and
// the unreadable ones go unmentioned.
std::optional<AttachNotice> attachNoticeFor(const MediaSendReport& report) {
  if (report.tooLarge.isEmpty()) {
    if (report.unreadableCount > 0) return AttachUnreadable{report.unreadableCount};
    return std::nullopt;
  }
  if (report.tooLarge.size() == 1) {
    const LocalFile& file = report.tooLarge.front();
    return AttachTooLarge{file.fileName, file.sizeBytes};
  }
  return AttachTooLargeMany{int(report.tooLarge.size())};
}

// Each alternative needs its own lambda, so a new notice type does not compile until it has a text
// here.
QString attachNoticeText(const AttachNotice& notice, const AppLocalizations& texts) {
  return std::visit(Overloaded{
                        [&](const AttachFailed&) { return texts.media().attachFailed(); },
                        [&](const AttachDenied&) { return texts.media().attachDenied(); },
                        [&](const AttachNoCamera&) { return texts.media().attachNoCamera(); },
                        [&](const AttachUnreadable& n) { return texts.attachUnreadable(n.count); },
                        [&](const AttachTooLarge& n) {
                          return texts.attachTooLarge(shownFileName(n.fileName), formatLimitSize(n.sizeBytes));
                        },
                        [&](const AttachTooLargeMany& n) { return texts.attachTooLargeMany(n.count); },
                    },
                    notice);
}

// Units are powers of 1024: 10,485,760 bytes give "10.0 MB". Between 99 and 110 the decimal
// returns, so 100.4 stays "100.4 MB" while 50.4 becomes "50 MB".
QString formatLimitSize(qint64 bytes) {
  constexpr double mb = 1'048'576.0;
  constexpr double gb = 1'073'741'824.0;
  if (double(bytes) >= gb) return QString::number(double(bytes) / gb, 'f', 1) + QStringLiteral(" GB");
  const double m = double(bytes) / mb;
  if (m < 30 || (m >= 99 && m < 110)) return QString::number(m, 'f', 1) + QStringLiteral(" MB");
  return QString::number(qint64(std::round(m))) + QStringLiteral(" MB");
}

void showAttachNotice(ProviderContainer& container, const QString& chatId, const AttachNotice& notice,
                      const AppLocalizations& texts) {
  const QString text = attachNoticeText(notice, texts);
  auto notices = container.read(composerNoticeProvider(chatId).notifier());
  // The same line already showing is left alone instead of being shown again.
  if (notices->state() == std::optional<QString>(text)) return;
  notices->show(text);
}

std::optional<QString> composerReplyTo(ProviderContainer& container, const QString& chatId) {
  const ComposerMode mode = container.read(composerModeOfProvider(chatId));
  const auto* replying = std::get_if<ComposerReplying>(&mode);
  if (!replying) return std::nullopt;
  // Also empty when the message replied to has no server id yet.
  return replying->message.id;
}

void finishMediaSend(ProviderContainer& container, const QString& chatId, const MediaSendReport& report,
                     const AppLocalizations& texts, const std::optional<QString>& replyTo) {
  // When nothing was sent the reply stays, so another try can still answer the same message.
  if (report.sentCount > 0 && replyTo) container.read(composerModeOfProvider(chatId).notifier())->clear();
  if (const auto notice = attachNoticeFor(report)) showAttachNotice(container, chatId, *notice, texts);
}

}  // namespace talvio
