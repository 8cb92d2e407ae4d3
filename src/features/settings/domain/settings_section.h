#pragma once

#include <QString>

#include <array>
#include <optional>

namespace talvio {

class AppLocalizations;
struct BackendCapabilities;

// The sections of the settings, in this order, each with its own page.
class SettingsSection {
 public:
  enum Value { profile, devices, appLock, blockedUsers, notifications, stickers, theme, support };

  constexpr SettingsSection(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  static constexpr std::array<Value, 8> values() {
    return {profile, devices, appLock, blockedUsers, notifications, stickers, theme, support};
  }

  QString name() const;
  // "SettingsSection.theme"
  QString toString() const;
  QString label(const AppLocalizations& texts) const;
  // "/settings/theme"
  QString path() const;
  QString icon() const;
  // "settings.row.theme"
  QString rowKey() const;
  // "settings.nav.theme"
  QString navKey() const;
  // The route whose screen the section opens.
  QString routeName() const;
  // False for the app lock on the desktop, which has none.
  bool isAvailable() const;
  // The same answer: no capability narrows a section.
  bool isOfferedWith(const BackendCapabilities& capabilities) const;

  // "/settings" gives profile; otherwise the first section whose path is the
  // given path or is followed in it by "/"; else none.
  static std::optional<SettingsSection> fromPath(const QString& path);

 private:
  Value value_;
};

}  // namespace talvio
