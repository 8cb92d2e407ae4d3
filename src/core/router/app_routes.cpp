/*
 * Builds locations by extending the static paths: nested ones grow from chat(), so the chat id is
 * encoded in one place. The gate and developer checks compare plain path text, so a query has to
 * be cut off before calling them.
 */
#include "core/router/app_routes.h"

#include "core/router/location_text.h"

namespace talvio {

// Encoding keeps the id a single segment: "a/b" gives "/chats/a%2Fb".
QString AppRoutes::chat(const QString& chatId) { return chats + QLatin1Char('/') + encodeUriComponent(chatId); }

QString AppRoutes::groupInfo(const QString& chatId) { return chat(chatId) + QStringLiteral("/info"); }

QString AppRoutes::groupMembers(const QString& chatId) { return groupInfo(chatId) + QStringLiteral("/members"); }

QString AppRoutes::editGroup(const QString& chatId) { return groupInfo(chatId) + QStringLiteral("/edit"); }

QString AppRoutes::addMembers(const QString& chatId) { return chat(chatId) + QStringLiteral("/info/add"); }

QString AppRoutes::pinned(const QString& chatId) { return chat(chatId) + QStringLiteral("/pinned"); }

QString AppRoutes::reportMessage(const QString& chatId, const QString& messageId) {
  return chat(chatId) + QStringLiteral("/report/") + encodeUriComponent(messageId);
}

// The two ids need different encoders: one is a path segment, the other a query value.
QString AppRoutes::person(const QString& userId, const QString& chatId) {
  return chats + QStringLiteral("/people/") + encodeUriComponent(userId) + QStringLiteral("?chat=") +
         encodeQueryValue(chatId);
}

// Without a "/", lastIndexOf gives -1 and the whole text comes back.
QString AppRoutes::segment(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

const QStringList& AppRoutes::gatePaths() {
  static const QStringList paths{starting, signIn,        requestAccess, signInSupport, pending,
                                 newPassword, deviceWaiting, blocked,       locked,        appLockSetup};
  return paths;
}

bool AppRoutes::isGatePath(const QString& path) { return gatePaths().contains(path); }

// The "/" in the prefix matters: a bare "/dev" prefix would also catch "/device-waiting".
bool AppRoutes::isDeveloperPath(const QString& path) {
  return path == QLatin1String("/dev") || path.startsWith(QLatin1String("/dev/"));
}

}  // namespace talvio
