/*
 * Gives a settings section its name, label, path, icon and keys, and finds the section that a path
 * belongs to. Name, icon and route name come from a table indexed by the section's value, so the
 * table must follow the order of the enum. Labels and paths come from switches instead, so a new
 * section has to be added in both places.
 */
#include "features/settings/domain/settings_section.h"

#include "core/config/desktop_build.h"
#include "core/router/app_routes.h"
#include "l10n/app_localizations.h"

namespace talvio {

namespace {

struct Row {
  const char* name;
  const char* route;
  const char* icon;
};

// In the order of the values.
constexpr std::array<Row, 8> rows{{
    {"profile", "settingsProfile", "user"},
    {"devices", "settingsDevices", "devices"},
    {"appLock", "settingsAppLock", "lock"},
    {"blockedUsers", "settingsBlocked", "ban"},
    {"notifications", "settingsNotifications", "bell"},
    {"stickers", "settingsStickers", "sticker"},
    {"theme", "settingsTheme", "palette"},
    {"support", "settingsSupport", "lifebuoy"},
}};

}  // namespace

QString SettingsSection::name() const { return QLatin1String(rows[value_].name); }

QString SettingsSection::toString() const { return QStringLiteral("SettingsSection.") + name(); }

QString SettingsSection::label(const AppLocalizations& texts) const {
  switch (value_) {
    case profile:
      return texts.settingsProfile();
    case devices:
      return texts.settingsDevices();
    case appLock:
      return texts.settingsAppLock();
    case blockedUsers:
      return texts.settingsBlockedUsers();
    case notifications:
      return texts.settingsNotifications();
    case stickers:
      return texts.settingsStickers();
    case theme:
      return texts.settingsTheme();
    case support:
      // Support leaves the switch for the final return, which also gives the function a result for
      // a value outside the list.
      break;
  }
  return texts.settingsContactSupport();
}

QString SettingsSection::path() const {
  switch (value_) {
    case profile:
      return AppRoutes::settingsProfile;
    case devices:
      return AppRoutes::settingsDevices;
    case appLock:
      return AppRoutes::settingsAppLock;
    case blockedUsers:
      return AppRoutes::settingsBlocked;
    case notifications:
      return AppRoutes::settingsNotifications;
    case stickers:
      return AppRoutes::settingsStickers;
    case theme:
      return AppRoutes::settingsTheme;
    case support:
      break;
  }
  return AppRoutes::settingsSupport;
}

QString SettingsSection::icon() const { return QLatin1String(rows[value_].icon); }

// Built from the table name, so the theme section gives "settings.row.theme" here and
// "settings.nav.theme" below.
QString SettingsSection::rowKey() const { return QStringLiteral("settings.row.") + name(); }

QString SettingsSection::navKey() const { return QStringLiteral("settings.nav.") + name(); }

QString SettingsSection::routeName() const { return QLatin1String(rows[value_].route); }

bool SettingsSection::isAvailable() const { return !(value_ == appLock && isDesktopBuild); }

bool SettingsSection::isOfferedWith(const BackendCapabilities&) const { return isAvailable(); }

std::optional<SettingsSection> SettingsSection::fromPath(const QString& path) {
  // The bare settings path belongs to no single section and is answered with the profile.
  if (path == AppRoutes::settings) return SettingsSection(profile);
  for (Value value : values()) {
    const QString own = SettingsSection(value).path();
    // The added slash keeps the match to whole path segments: for a section at "/a/b", "/a/b/c"
    // belongs to it and "/a/bc" does not.
    if (path == own || path.startsWith(own + QLatin1Char('/'))) return SettingsSection(value);
  }
  return std::nullopt;
}

}  // namespace talvio
