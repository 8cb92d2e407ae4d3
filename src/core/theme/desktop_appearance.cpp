/*
 * Collects the desktop's appearance wishes and announces each change through changed(). Replies to
 * the initial reads and later change signals meet in applySetting(), which unwraps the value and
 * picks a setter. The colour scheme has two sources: the portal's preference, and the platform
 * palette sampled once in the constructor. The first call of instance() must therefore come before
 * the application sets its own palette.
 */
#include "core/theme/desktop_appearance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace talvio {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");

// The portal wraps values in variants, sometimes twice.
QVariant unwrap(QVariant value) {
  // Peels one layer per turn, so a doubly wrapped number comes out as the plain number.
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  // A variant still in D-Bus wire form has to be streamed out before toUInt() or toBool() can read
  // it.
  if (value.userType() == qMetaTypeId<QDBusArgument>()) {
    QDBusVariant inner;
    value.value<QDBusArgument>() >> inner;
    value = inner.variant();
  }
  return value;
}

}  // namespace

DesktopAppearance& DesktopAppearance::instance() {
  // Allocated once and not deleted, so the reference stays valid even while other statics are
  // destroyed.
  static auto* appearance = new DesktopAppearance;
  return *appearance;
}

DesktopAppearance::DesktopAppearance() {
  // Taken before the application installs its own palette.
  if (qGuiApp) {
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // A lightness of 0.2 gives dark, exactly 0.5 gives light. Without an application object the
    // field keeps its light default.
    paletteScheme_ = window.lightnessF() < 0.5 ? Brightness::dark : Brightness::light;
  }
}

Brightness DesktopAppearance::colorScheme() const { return portalScheme_.value_or(paletteScheme_); }

void DesktopAppearance::setPortalColorScheme(std::optional<Brightness> scheme) {
  // Compares the preference, not the resulting scheme: going from no preference to dark emits
  // changed() even when the palette was already dark.
  if (scheme == portalScheme_) return;
  portalScheme_ = scheme;
  Q_EMIT changed();
}

void DesktopAppearance::setAnimationsDisabled(bool disabled) {
  if (disabled == animationsDisabled_) return;
  animationsDisabled_ = disabled;
  Q_EMIT changed();
}

void DesktopAppearance::setReducedMotion(bool reduced) {
  if (reduced == reducedMotion_) return;
  reducedMotion_ = reduced;
  Q_EMIT changed();
}

void DesktopAppearance::applySetting(const QString& group, const QString& key, const QVariant& raw) {
  const QVariant value = unwrap(raw);
  if (group == appearanceGroup && key == QLatin1String("color-scheme")) {
    // 1 prefers dark, 2 prefers light, 0 has no preference.
    const uint scheme = value.toUInt();
    setPortalColorScheme(scheme == 1   ? std::optional(Brightness::dark)
                         : scheme == 2 ? std::optional(Brightness::light)
                                       : std::nullopt);
  } else if (group == appearanceGroup && key == QLatin1String("reduced-motion")) {
    setReducedMotion(value.toUInt() == 1);
  } else if (group == gnomeInterfaceGroup && key == QLatin1String("enable-animations")) {
    // Inverted, because the desktop setting says enabled while the field says disabled.
    setAnimationsDisabled(!value.toBool());
  }
}

void DesktopAppearance::onSettingChanged(const QDBusMessage& message) {
  const auto arguments = message.arguments();
  if (arguments.size() != 3) return;
  applySetting(arguments.at(0).toString(), arguments.at(1).toString(), arguments.at(2));
}

void DesktopAppearance::connectToPortal() {
  auto bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  // A repeated call reads the values again but does not subscribe twice, which would deliver each
  // change twice.
  if (!connected_) {
    connected_ = true;
    // Subscribed before the reads are sent, so a change made while they are under way is not
    // missed.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QDBusMessage)));
  }
  const std::pair<QString, QString> wanted[] = {{appearanceGroup, QStringLiteral("color-scheme")},
                                                {appearanceGroup, QStringLiteral("reduced-motion")},
                                                {gnomeInterfaceGroup, QStringLiteral("enable-animations")}};
  for (const auto& [group, key] : wanted) {
    // Read is the call every portal version has; its answer comes later, so start-up never waits.
    auto message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    message << group << key;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher* call) {
      QDBusPendingReply<QDBusVariant> reply = *call;
      // An error, including no answer within 2000 ms, leaves the current value as it is.
      if (!reply.isError()) applySetting(group, key, reply.argumentAt<0>().variant());
      // Deferred, since the watcher is still emitting finished() here.
      call->deleteLater();
    });
  }
}

}  // namespace talvio
