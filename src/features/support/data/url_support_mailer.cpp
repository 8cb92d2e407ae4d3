/*
 * Turns a support message into a mailto link and hands it to a launcher, returning the launcher's
 * answer. If no link can be built, it logs a warning and returns false without calling the
 * launcher.
 */
#include "features/support/data/url_support_mailer.h"

#include "core/diagnostics/developer_log.h"
#include "features/support/domain/support_details.h"

#include <QDesktopServices>

namespace talvio {

UrlSupportMailer::UrlSupportMailer(Launcher launcher) : launcher_(std::move(launcher)) {
  // Calling an empty std::function throws, so the desktop's URL handler takes its place.
  if (!launcher_) launcher_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QCoro::Task<bool> UrlSupportMailer::compose(QString subject, QString body, QString address) {
  const auto uri = supportMailtoUri(body, address, subject);
  if (!uri) {
    developerLog(QStringLiteral("talvio.support"), LogLevel::warning,
                 QStringLiteral("the support address cannot go into a mail link"));
    co_return false;
  }
  co_return launcher_(*uri);
}

const Provider<std::shared_ptr<SupportMailer>> supportMailerProvider{
    QStringLiteral("supportMailerProvider"),
    [](Ref&) -> std::shared_ptr<SupportMailer> { return std::make_shared<UrlSupportMailer>(); }};

}  // namespace talvio
