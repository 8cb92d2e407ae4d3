#pragma once

#include <QString>
#include <QStringList>

namespace talvio {

// The locations of the application. Screens navigate with these and the
// router's go or push; identifiers are percent-encoded into the path.
struct AppRoutes {
  // Gate screens.
  inline static const QString starting = QStringLiteral("/starting");
  inline static const QString signIn = QStringLiteral("/sign-in");
  inline static const QString requestAccess = QStringLiteral("/sign-in/request-access");
  inline static const QString signInSupport = QStringLiteral("/sign-in/support");
  inline static const QString pending = QStringLiteral("/pending");
  inline static const QString newPassword = QStringLiteral("/new-password");
  inline static const QString deviceWaiting = QStringLiteral("/device-waiting");
  inline static const QString blocked = QStringLiteral("/blocked");
  inline static const QString locked = QStringLiteral("/locked");
  inline static const QString appLockSetup = QStringLiteral("/set-up-pin");

  // The signed-in application.
  inline static const QString chats = QStringLiteral("/chats");
  inline static const QString newChat = QStringLiteral("/chats/new");
  inline static const QString newGroup = QStringLiteral("/chats/new-group");
  inline static const QString newGroupDetails = QStringLiteral("/chats/new-group/details");
  inline static const QString calls = QStringLiteral("/calls");
  inline static const QString call = QStringLiteral("/call");
  inline static const QString notificationPermission = QStringLiteral("/turn-on-notifications");
  inline static const QString settings = QStringLiteral("/settings");
  inline static const QString settingsProfile = QStringLiteral("/settings/profile");
  inline static const QString settingsChangePassword = QStringLiteral("/settings/profile/password");
  inline static const QString settingsDeleteAccount = QStringLiteral("/settings/profile/delete");
  inline static const QString settingsDeleteAccountConfirm = QStringLiteral("/settings/profile/delete/confirm");
  inline static const QString settingsDevices = QStringLiteral("/settings/devices");
  inline static const QString settingsAppLock = QStringLiteral("/settings/app-lock");
  inline static const QString settingsCreatePin = QStringLiteral("/settings/app-lock/create-pin");
  inline static const QString settingsChangePin = QStringLiteral("/settings/app-lock/change-pin");
  inline static const QString settingsTurnOffAppLock = QStringLiteral("/settings/app-lock/turn-off");
  inline static const QString settingsBlocked = QStringLiteral("/settings/blocked");
  inline static const QString settingsNotifications = QStringLiteral("/settings/notifications");
  inline static const QString settingsStickers = QStringLiteral("/settings/stickers");
  inline static const QString settingsTheme = QStringLiteral("/settings/theme");
  inline static const QString settingsSupport = QStringLiteral("/settings/support");

  static QString chat(const QString& chatId);
  static QString groupInfo(const QString& chatId);
  static QString groupMembers(const QString& chatId);
  static QString editGroup(const QString& chatId);
  static QString addMembers(const QString& chatId);
  static QString pinned(const QString& chatId);
  static QString reportMessage(const QString& chatId, const QString& messageId);
  // The profile of a person, opened from a chat ("/chats/people/u1?chat=c9").
  static QString person(const QString& userId, const QString& chatId);

  // The text after the last "/" of a path pattern; child routes are registered by it.
  static QString segment(const QString& path);

  // The ten paths of the gate screens.
  static const QStringList& gatePaths();
  static bool isGatePath(const QString& path);
  // "/dev" and everything under it: never shown, never a return target.
  static bool isDeveloperPath(const QString& path);
};

}  // namespace talvio
