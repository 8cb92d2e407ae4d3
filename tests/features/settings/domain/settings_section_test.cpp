/*
 * Checks how a settings path maps to its section, which sections the desktop offers, and the key a
 * section's row carries.
 */
#include "features/settings/domain/settings_section.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(SettingsSection, FromPathFindsTheSectionAPathBelongsTo) {
  // The bare settings path falls back to profile, and deeper paths belong to their first segment.
  // That segment must match whole: "themes" is not "theme".
  const std::vector<std::pair<QString, std::optional<SettingsSection::Value>>> cases{
      {QStringLiteral("/settings"), SettingsSection::profile},
      {QStringLiteral("/settings/devices"), SettingsSection::devices},
      {QStringLiteral("/settings/profile/delete/confirm"), SettingsSection::profile},
      {QStringLiteral("/settings/theme"), SettingsSection::theme},
      {QStringLiteral("/settings/themes"), std::nullopt},
      {QStringLiteral("/chats"), std::nullopt},
  };
  for (const auto& [path, expected] : cases) {
    const auto found = SettingsSection::fromPath(path);
    // The found section is turned into its plain enum value so that both sides are optionals of
    // the same type.
    EXPECT_EQ(found ? std::optional<SettingsSection::Value>(*found) : std::nullopt, expected) << path.toStdString();
  }
}

TEST(SettingsSection, TheAppLockIsNotOfferedOnTheDesktop) {
  EXPECT_FALSE(SettingsSection(SettingsSection::appLock).isAvailable());
  EXPECT_TRUE(SettingsSection(SettingsSection::devices).isAvailable());
  EXPECT_EQ(SettingsSection(SettingsSection::blockedUsers).rowKey(), QStringLiteral("settings.row.blockedUsers"));
}

}  // namespace
}  // namespace talvio
