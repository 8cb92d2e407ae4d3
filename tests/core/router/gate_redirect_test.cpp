/*
 * Pins down where each gate sends each location. The core is a table with one row per location and
 * one column per gate: every pair goes through resolveRedirect and the answer is compared with its
 * cell. Each redirect that comes out is then put back in under the same gate, which has to accept
 * it. The remaining tests cover gates that carry extra data, the rule for which return targets
 * isSafeReturn accepts, and the escaping of ids in the locations AppRoutes builds.
 */
#include "core/router/gate_redirect.h"
#include "core/router/app_routes.h"

#include <gtest/gtest.h>

#include <array>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The position in this list is the column in every row below, so inserting or moving a gate means
// changing all rows. For example gates[6] is the locked gate, and answers[6] of the "/chats" row
// is "/locked?from=%2Fchats".
const AppGate gates[] = {
    AppGate::starting(),        AppGate::signedOut(),
    AppGate::pendingApproval(), AppGate::mustChangePassword(),
    AppGate::deviceWaiting(),   AppGate::blocked(BlockedReason::suspended()),
    AppGate::locked(),          AppGate::appLockSetup(),
    AppGate::signedIn(),
};

// "=" stands for stay.
struct Row {
  const char* location;
  // The size has to equal the number of gates, because the test indexes both with the same
  // counter. A row with too few strings still compiles and ends in null pointers; these become
  // null strings, which match neither "=" nor a path, so the cell fails.
  std::array<const char*, 9> answers;  // in the order of `gates`
};

// clang-format off
const Row rows[] = {
    {"/", {"/starting", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked", "/set-up-pin", "/chats"}},
    {"/chats", {"/starting?from=%2Fchats", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked?from=%2Fchats", "/set-up-pin?from=%2Fchats", "="}},
    {"/chats/42", {"/starting?from=%2Fchats%2F42", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked?from=%2Fchats%2F42", "/set-up-pin?from=%2Fchats%2F42", "="}},
    // The query is kept as written, then form-encoded into "from".
    {"/chats/42?q=a%20b", {"/starting?from=%2Fchats%2F42%3Fq%3Da%2520b", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked?from=%2Fchats%2F42%3Fq%3Da%2520b", "/set-up-pin?from=%2Fchats%2F42%3Fq%3Da%2520b", "="}},
    {"/settings/theme", {"/starting?from=%2Fsettings%2Ftheme", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked?from=%2Fsettings%2Ftheme", "/set-up-pin?from=%2Fsettings%2Ftheme", "="}},
    {"/turn-on-notifications", {"/starting?from=%2Fturn-on-notifications", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked?from=%2Fturn-on-notifications", "/set-up-pin?from=%2Fturn-on-notifications", "="}},
    {"/starting", {"=", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked", "/set-up-pin", "/chats"}},
    // A safe target is carried from gate screen to gate screen.
    {"/starting?from=%2Fchats%2F7", {"=", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked?from=%2Fchats%2F7", "/set-up-pin?from=%2Fchats%2F7", "/chats/7"}},
    {"/locked?from=%2Fchats%2F1%3Fx%3D1", {"/starting?from=%2Fchats%2F1%3Fx%3D1", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "=", "/set-up-pin?from=%2Fchats%2F1%3Fx%3D1", "/chats/1?x=1"}},
    // A gate path is no return target.
    {"/starting?from=%2Fblocked", {"=", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked", "/set-up-pin", "/chats"}},
    // External and protocol-relative targets are never followed.
    {"/sign-in?from=%2F%2Fexample", {"/starting", "=", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked", "/set-up-pin", "/chats"}},
    {"/locked?from=https%3A%2F%2Fevil.example%2Fchats", {"/starting", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "=", "/set-up-pin", "/chats"}},
    {"/set-up-pin?from=%2F%2Fevil.example%2Fchats", {"/starting", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked", "=", "/chats"}},
    {"/sign-in/request-access", {"/starting", "=", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked", "/set-up-pin", "/chats"}},
    {"/sign-in/support", {"/starting", "=", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked", "/set-up-pin", "/chats"}},
    {"/pending", {"/starting", "/sign-in", "=", "/new-password", "/device-waiting", "/blocked", "/locked", "/set-up-pin", "/chats"}},
    {"/new-password", {"/starting", "/sign-in", "/pending", "=", "/device-waiting", "/blocked", "/locked", "/set-up-pin", "/chats"}},
    {"/device-waiting", {"/starting", "/sign-in", "/pending", "/new-password", "=", "/blocked", "/locked", "/set-up-pin", "/chats"}},
    {"/blocked", {"/starting", "/sign-in", "/pending", "/new-password", "/device-waiting", "=", "/locked", "/set-up-pin", "/chats"}},
    {"/locked", {"/starting", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "=", "/set-up-pin", "/chats"}},
    // Developer paths are never a return target.
    {"/dev", {"/starting", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked", "/set-up-pin", "/chats"}},
    {"/dev/x", {"/starting", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked", "/set-up-pin", "/chats"}},
    // An unparsable location counts as the chats.
    {"/chats/%zz", {"/starting?from=%2Fchats", "/sign-in", "/pending", "/new-password", "/device-waiting", "/blocked", "/locked?from=%2Fchats", "/set-up-pin?from=%2Fchats", "="}},
};
// clang-format on

TEST(ResolveRedirect, EveryGateAtRepresentativeLocations) {
  // In the table only the starting, locked and PIN set-up columns carry a return target in "from";
  // the sign-in, pending, password, device and blocked columns drop it. With
  // "/starting?from=%2Fchats%2F7" the locked gate passes the target on, the signed-in gate ends at
  // "/chats/7", and the signed-out gate gives a bare "/sign-in".
  for (const Row& row : rows) {
    const QString location = QString::fromUtf8(row.location);
    for (std::size_t g = 0; g < std::size(gates); ++g) {
      const QString expected = QString::fromUtf8(row.answers[g]);
      const auto answer = resolveRedirect(gates[g], location);
      // An empty answer becomes "=", so staying and moving are compared as plain strings. A
      // mismatch does not stop the loop, so one run lists every wrong cell, and the message names
      // the gate and the location.
      EXPECT_EQ(answer.value_or(QStringLiteral("=")), expected)
          << gates[g].toString().toStdString() << " at " << row.location;
      // One navigation needs at most one gate redirect.
      if (answer) {
        // The answer has to be stable with its query attached. "/chats" under the locked gate
        // gives "/locked?from=%2Fchats", and asking again with that must give nothing; otherwise
        // the router would go on redirecting.
        EXPECT_EQ(resolveRedirect(gates[g], *answer), std::nullopt)
            << gates[g].toString().toStdString() << " at " << answer->toStdString();
      }
    }
  }
}

// The table has the signed-out gate without a phone number and the blocked gate with one reason.
// Data carried by a gate must not change where it leads, so these two are tried with other data.
TEST(ResolveRedirect, AnyBlockedReasonAndAnApprovedPhoneBehaveAlike) {
  EXPECT_EQ(resolveRedirect(AppGate::signedOut(QStringLiteral("+1")), QStringLiteral("/sign-in")), std::nullopt);
  EXPECT_EQ(resolveRedirect(AppGate::signedOut(QStringLiteral("+1")), QStringLiteral("/chats/42")),
            QStringLiteral("/sign-in"));
  EXPECT_EQ(resolveRedirect(AppGate::blocked(BlockedReason::deviceLimitReached(2)), QStringLiteral("/settings")),
            QStringLiteral("/blocked"));
}

// A leading slash is not enough to be accepted: "//evil.example/chats" has one, yet a URL parser
// reads a host name there. Paths below a gate path, such as "/sign-in/support", are refused like
// the gate path itself. "/chats/%zz" is refused too, although resolveRedirect treats it as the
// chats when it is the location itself.
TEST(ResolveRedirect, OnlyInAppPathsAreSafeReturns) {
  const std::pair<const char*, bool> cases[] = {
      {"/chats/1", true},
      {"/chats/1?x=1&y=a%20b", true},
      {"/settings", true},
      {"", false},
      {"/", false},
      {"chats/1", false},
      {"//evil.example/chats", false},
      {"///chats", false},
      {"https://evil.example/chats", false},
      {"javascript:alert(1)", false},
      {"/starting", false},
      {"/sign-in/support", false},
      {"/dev/tools", false},
      {"/chats/%zz", false},
  };
  for (const auto& [from, safe] : cases) EXPECT_EQ(isSafeReturn(QString::fromUtf8(from)), safe) << from;
}

TEST(AppRoutes, BuildsLocationsWithEncodedIdentifiers) {
  // An id has to stay within one path segment. A raw slash in "a/b c" would split it in two and
  // match a different route.
  EXPECT_EQ(AppRoutes::chat(QStringLiteral("a/b c")), QStringLiteral("/chats/a%2Fb%20c"));
  // These marks stay as they are, the same set that JavaScript's encodeURIComponent leaves alone.
  // QUrl::toPercentEncoding would escape !, *, ', ( and ) unless told to exclude them.
  EXPECT_EQ(AppRoutes::chat(QStringLiteral("az-_.!~*'()09")), QStringLiteral("/chats/az-_.!~*'()09"));
  // Escaping works on UTF-8 bytes, so the one letter é becomes the two escapes %C3%A9. A raw ? or
  // # would begin the query or the fragment and cut the id short.
  EXPECT_EQ(AppRoutes::chat(QStringLiteral("é?#")), QStringLiteral("/chats/%C3%A9%3F%23"));
  EXPECT_EQ(AppRoutes::groupInfo(QStringLiteral("7")), QStringLiteral("/chats/7/info"));
  EXPECT_EQ(AppRoutes::groupMembers(QStringLiteral("7")), QStringLiteral("/chats/7/info/members"));
  EXPECT_EQ(AppRoutes::editGroup(QStringLiteral("7")), QStringLiteral("/chats/7/info/edit"));
  EXPECT_EQ(AppRoutes::addMembers(QStringLiteral("7")), QStringLiteral("/chats/7/info/add"));
  EXPECT_EQ(AppRoutes::pinned(QStringLiteral("7")), QStringLiteral("/chats/7/pinned"));
  EXPECT_EQ(AppRoutes::reportMessage(QStringLiteral("7"), QStringLiteral("m 1")),
            QStringLiteral("/chats/7/report/m%201"));
  // Two encodings meet in one location: the space in the path becomes %20, while the one in the
  // query becomes + as in a form. A raw & would end the chat parameter after "c 9/".
  EXPECT_EQ(AppRoutes::person(QStringLiteral("u 1"), QStringLiteral("c 9/&")),
            QStringLiteral("/chats/people/u%201?chat=c+9%2F%26"));
  // The result is the last part of the route pattern; a parameter such as :chatId before it plays
  // no part.
  EXPECT_EQ(AppRoutes::segment(QStringLiteral("/chats/:chatId/info")), QStringLiteral("info"));
  EXPECT_EQ(AppRoutes::segment(QStringLiteral("/chats")), QStringLiteral("chats"));
}

}  // namespace
}  // namespace talvio
