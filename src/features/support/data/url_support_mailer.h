#pragma once

#include "core/di/provider.h"
#include "features/support/domain/support_mailer.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace talvio {

// Composes through a mailto link handed to the desktop's URL handler. An
// address that could smuggle headers into the link is refused, not opened.
class UrlSupportMailer final : public SupportMailer {
 public:
  // Opens a URL externally; the default asks QDesktopServices.
  using Launcher = std::function<bool(const QUrl&)>;

  explicit UrlSupportMailer(Launcher launcher = {});

  QCoro::Task<bool> compose(QString subject, QString body, QString address) override;

 private:
  Launcher launcher_;
};

extern const Provider<std::shared_ptr<SupportMailer>> supportMailerProvider;

}  // namespace talvio
