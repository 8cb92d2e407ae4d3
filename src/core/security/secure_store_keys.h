#pragma once

#include <QLatin1String>

#include <array>

// Every key of the secure store, with the groups that are deleted together.
// The constants convert implicitly to QString.
namespace talvio::SecureStoreKeys {

// The local database's encryption key.
inline constexpr QLatin1String dbKey{"talvio.db_key.v1"};
// The signed-in session as JSON; also marks a session an earlier installation may have left.
inline constexpr QLatin1String session{"talvio.session.v1"};
// The pending access request and its password, as JSON.
inline constexpr QLatin1String accessRequest{"talvio.access_request.v1"};
// Nothing reads or writes it; cleared with the session.
inline constexpr QLatin1String pendingSignIn{"talvio.pending_sign_in.v1"};
// App-lock settings as JSON.
inline constexpr QLatin1String appLock{"talvio.app_lock.v1"};
// Record of wrong PIN attempts as JSON.
inline constexpr QLatin1String appLockAttempts{"talvio.app_lock_attempts.v1"};
// Nothing reads or writes it; cleared with the session.
inline constexpr QLatin1String fakeNotificationSettings{"talvio.fake_notification_settings.v1"};
// Notification settings as JSON.
inline constexpr QLatin1String notificationSettings{"talvio.notification_settings.v1"};
// End of the desktop notification mute, ISO-8601 in UTC; absent when not muted.
inline constexpr QLatin1String desktopNotificationsMutedUntil{"talvio.desktop_notifications_muted_until.v1"};
// The device id, a random version 4 UUID.
inline constexpr QLatin1String deviceId{"talvio.device_id.v1"};
// The cached security policy as JSON.
inline constexpr QLatin1String policy{"talvio.policy.v1"};
// The theme choice: "system", "light" or "dark".
inline constexpr QLatin1String theme{"talvio.theme.v1"};
// JSON object with the booleans "asked" and "promptDone".
inline constexpr QLatin1String notificationPermission{"talvio.notification_permission.v1"};
// "yes" once the close notice was dismissed for good.
inline constexpr QLatin1String desktopCloseNoticeDismissed{"talvio.desktop_close_notice_dismissed.v1"};
// "yes" once the running-in-the-tray tip was dismissed.
inline constexpr QLatin1String desktopRunningTipDismissed{"talvio.desktop_running_tip_dismissed.v1"};
// The notifications on screen as JSON: the notification service's bus name and,
// by chat id, the id it gave each; a later run closes those of chats read since.
inline constexpr QLatin1String shownNotifications{"talvio.shown_notifications.v1"};
// Written and removed again by the platform store's usability probe; never holds data.
inline constexpr QLatin1String selfCheck{"talvio.self_check"};

// Deleted, in this order, when the session ends.
inline constexpr std::array<QLatin1String, 8> sessionClearKeys{session,
                                                               accessRequest,
                                                               pendingSignIn,
                                                               appLock,
                                                               appLockAttempts,
                                                               fakeNotificationSettings,
                                                               notificationSettings,
                                                               desktopNotificationsMutedUntil};

// Deleted, in this order, by the local data wipe on signing out.
inline constexpr std::array<QLatin1String, 3> signOutWipeKeys{dbKey, appLock, appLockAttempts};

// Every key, in the order a wipe of a previous installation deletes them.
inline constexpr std::array<QLatin1String, 17> installationWipeKeys{dbKey,
                                                                    session,
                                                                    accessRequest,
                                                                    pendingSignIn,
                                                                    appLock,
                                                                    appLockAttempts,
                                                                    fakeNotificationSettings,
                                                                    notificationSettings,
                                                                    desktopNotificationsMutedUntil,
                                                                    deviceId,
                                                                    policy,
                                                                    theme,
                                                                    notificationPermission,
                                                                    desktopCloseNoticeDismissed,
                                                                    desktopRunningTipDismissed,
                                                                    shownNotifications,
                                                                    selfCheck};

}  // namespace talvio::SecureStoreKeys
