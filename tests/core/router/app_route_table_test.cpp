/*
 * Checks the app's route table as plain data, by matching locations against it without a router or
 * a gate. Each row below gives a concrete location and what its innermost match must be: route
 * name, path pattern, branch and page kind. Separate tests cover locations that must match nothing
 * and the numbering of the branches, which the rows, the order of the table's branches and
 * AppBranch have to share.
 */
#include "core/router/app_route_table.h"
#include "core/router/app_branch.h"
#include "core/router/route_match.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// One expected match. The location carries sample ids, such as /chats/c1/info, while fullPath
// keeps the placeholders, here /chats/:chatId/info.
struct TableRow {
  const char* location;
  const char* name;
  const char* fullPath;
  int branch;  // -1: root navigator
  PageKind kind;
};

constexpr auto adaptive = PageKind::adaptive;
constexpr auto plain = PageKind::plain;

// clang-format off
const TableRow rows[] = {
    {"/chats", "chats", "/chats", 0, adaptive},
    {"/chats/new", "newChat", "/chats/new", 0, adaptive},
    {"/chats/new-group", "newGroup", "/chats/new-group", 0, adaptive},
    {"/chats/new-group/details", "newGroupDetails", "/chats/new-group/details", 0, adaptive},
    {"/chats/people/u1", "person", "/chats/people/:userId", 0, adaptive},
    {"/chats/c1", "chat", "/chats/:chatId", 0, adaptive},
    {"/chats/c1/info", "groupInfo", "/chats/:chatId/info", 0, adaptive},
    {"/chats/c1/info/members", "groupMembers", "/chats/:chatId/info/members", 0, adaptive},
    {"/chats/c1/info/edit", "editGroup", "/chats/:chatId/info/edit", 0, adaptive},
    {"/chats/c1/info/add", "addMembers", "/chats/:chatId/info/add", 0, adaptive},
    {"/chats/c1/pinned", "pinned", "/chats/:chatId/pinned", 0, adaptive},
    {"/chats/c1/report/m1", "reportMessage", "/chats/:chatId/report/:messageId", 0, adaptive},
    {"/calls", "calls", "/calls", 1, adaptive},
    {"/settings", "settings", "/settings", 2, adaptive},
    {"/settings/profile", "settingsProfile", "/settings/profile", 2, adaptive},
    {"/settings/profile/password", "settingsChangePassword", "/settings/profile/password", 2, adaptive},
    {"/settings/profile/delete", "settingsDeleteAccount", "/settings/profile/delete", 2, adaptive},
    {"/settings/profile/delete/confirm", "settingsDeleteAccountConfirm", "/settings/profile/delete/confirm", 2, adaptive},
    {"/settings/devices", "settingsDevices", "/settings/devices", 2, adaptive},
    {"/settings/app-lock", "settingsAppLock", "/settings/app-lock", 2, adaptive},
    {"/settings/app-lock/create-pin", "settingsCreatePin", "/settings/app-lock/create-pin", 2, adaptive},
    {"/settings/app-lock/change-pin", "settingsChangePin", "/settings/app-lock/change-pin", 2, adaptive},
    {"/settings/app-lock/turn-off", "settingsTurnOffAppLock", "/settings/app-lock/turn-off", 2, adaptive},
    {"/settings/blocked", "settingsBlocked", "/settings/blocked", 2, adaptive},
    {"/settings/notifications", "settingsNotifications", "/settings/notifications", 2, adaptive},
    {"/settings/stickers", "settingsStickers", "/settings/stickers", 2, adaptive},
    {"/settings/theme", "settingsTheme", "/settings/theme", 2, adaptive},
    {"/settings/support", "settingsSupport", "/settings/support", 2, adaptive},
    {"/starting", "starting", "/starting", -1, plain},
    {"/sign-in", "signIn", "/sign-in", -1, plain},
    {"/sign-in/request-access", "requestAccess", "/sign-in/request-access", -1, adaptive},
    {"/sign-in/support", "signInSupport", "/sign-in/support", -1, adaptive},
    {"/pending", "pending", "/pending", -1, plain},
    {"/new-password", "newPassword", "/new-password", -1, plain},
    {"/device-waiting", "deviceWaiting", "/device-waiting", -1, plain},
    {"/blocked", "blocked", "/blocked", -1, plain},
    {"/locked", "locked", "/locked", -1, plain},
    {"/set-up-pin", "appLockSetup", "/set-up-pin", -1, plain},
    {"/call", "call", "/call", -1, plain},
    {"/turn-on-notifications", "notificationPermission", "/turn-on-notifications", -1, plain},
};
// clang-format on

TEST(AppRouteTable, HasEveryRouteWithItsNamePatternNavigatorAndPageKind) {
  const RouteTable table = appRouteTable({});
  for (const TableRow& row : rows) {
    // Some rows fit more than one pattern: /chats/new would also match /chats/:chatId with new as
    // the id, so the name check below is what shows that the literal route wins.
    const RouteMatchList list = matchLocation(table, QString::fromUtf8(row.location));
    // ASSERT rather than EXPECT: it leaves the test before matches.back() is read for a location
    // that has no match.
    ASSERT_FALSE(list.isNotFound()) << row.location;
    // The matches run from the outermost route to the innermost, so the last entry is the page the
    // location names.
    const RouteMatch& leaf = list.matches.back();
    EXPECT_EQ(leaf.route->name, QString::fromUtf8(row.name)) << row.location;
    EXPECT_EQ(leaf.fullPath, QString::fromUtf8(row.fullPath)) << row.location;
    EXPECT_EQ(list.branch, row.branch) << row.location;
    EXPECT_EQ(leaf.route->pageKind, row.kind) << row.location;
  }
  // The position in branches is the branch number used in the rows: 0 chats, 1 calls, 2 settings.
  // The size is asserted first because the lines below index into the list.
  ASSERT_EQ(table.branches.size(), 3u);
  EXPECT_EQ(table.branches[0].navigatorKey, QStringLiteral("chats"));
  EXPECT_EQ(table.branches[1].navigatorKey, QStringLiteral("calls"));
  EXPECT_EQ(table.branches[2].navigatorKey, QStringLiteral("settings"));
}

TEST(AppRouteTable, UnknownAndMalformedLocationsMatchNothing) {
  const RouteTable table = appRouteTable({});
  // The entries fail in different ways, among them a missing leading slash, an empty segment, a
  // report without its message id, a host in front of the path and an escape that is not
  // hexadecimal. None falls back to a nearby page: /settings/x does not open /settings.
  for (const char* location : {"/", "", "chats", "/chats//x", "/chats/c1/report", "/dev", "/settings/x",
                               "https://host/chats", "//host/chats", "/chats/%zz"}) {
    EXPECT_TRUE(matchLocation(table, QString::fromUtf8(location)).isNotFound()) << location;
  }
  // A trailing slash names the same page.
  EXPECT_EQ(matchLocation(table, QStringLiteral("/chats/")).matches.back().route->name, QStringLiteral("chats"));
}

TEST(AppBranch, IndexesFollowTheShellsBranches) {
  // These numbers must equal the positions in table.branches checked above; reordering one without
  // the other would pair a branch with the wrong navigator.
  EXPECT_EQ(AppBranch(AppBranch::chats).index(), 0);
  EXPECT_EQ(AppBranch(AppBranch::settings).index(), 2);
  EXPECT_EQ(AppBranch(AppBranch::calls).toString(), QStringLiteral("AppBranch.calls"));
}

}  // namespace
}  // namespace talvio
