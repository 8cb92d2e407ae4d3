#include "app/desktop/app_badge.h"

#include "core/diagnostics/developer_log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace talvio {

QString badgeLabel(int count, int max) {
  if (count < 1) return {};
  if (count > max) return QString::number(max) + QLatin1Char('+');
  return QString::number(count);
}

NativeAppBadge::NativeAppBadge(std::shared_ptr<NativeWindowController> window, std::weak_ptr<NativeSystemTray> tray,
                               LauncherSink launcher)
    : window_(std::move(window)), tray_(std::move(tray)), launcher_(std::move(launcher)) {
  if (!launcher_) launcher_ = &NativeAppBadge::sendLauncherCount;
}

bool NativeAppBadge::sendLauncherCount(int count) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage signal =
      QDBusMessage::createSignal(QStringLiteral("/com/talvio/Talvio"),
                                 QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
  QVariantMap properties;
  properties.insert(QStringLiteral("count"), QVariant::fromValue<qint64>(count));
  properties.insert(QStringLiteral("count-visible"), count > 0);
  signal << QStringLiteral("application://talvio.desktop") << properties;
  return bus.send(signal);
}

QCoro::Task<> NativeAppBadge::setCount(int count) {
  wanted_ = count;
  if (window_ && !window_->isReady()) {
    if (!waiting_) {
      waiting_ = true;
      connect(
          window_.get(), &NativeWindowController::ready, this,
          [this] {
            waiting_ = false;
            applyWanted();
          },
          Qt::SingleShotConnection);
    }
    co_return;
  }
  applyWanted();
}

void NativeAppBadge::applyWanted() {
  if (!wanted_) return;
  const int count = *wanted_;
  const QString label = badgeLabel(count, 99);
  if (applied_ == label) return;
  try {
    if (auto tray = tray_.lock()) tray->setBadgeLabel(label);
    // Docks without the launcher API simply do not listen.
    if (!launcher_(count)) {
      developerLog(QStringLiteral("talvio.desktop"), LogLevel::info,
                   QStringLiteral("no launcher count on this desktop"));
    }
    applied_ = label;
    ++applies_;
  } catch (...) {
    developerLog(QStringLiteral("talvio.desktop"), LogLevel::warning,
                 QStringLiteral("could not set the badge: ") + errorTypeName(std::current_exception()));
  }
}

}  // namespace talvio
