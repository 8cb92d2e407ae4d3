/*
 * Checks the small streams that tell the app about foreground, socket and online state, ended
 * sessions and vanished chats, along with two plain lookups. Each stream test subscribes, triggers
 * events and compares what arrived. The signals drop repeated values, but they differ at the
 * start: foreground listeners get nothing until a change, while online listeners get the current
 * state at once. After dispose() or close(), further reports must be harmless and reach nobody.
 * The lookups read a chat id from an API path and the feature flags of a backend.
 */
#include "core/network/backend_capabilities.h"
#include "core/network/foreground_signal.h"
#include "core/network/online_signal.h"
#include "core/network/session_notices.h"

#include "support/fake_clock.h"

#include "network_printing.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(ForegroundSignalTest, EmitsOnlyChangesAndNothingAfterDispose) {
  ValueForegroundSignal signal(false);
  std::vector<bool> seen;
  auto sub = signal.watch().listen([&](const bool& v) { seen.push_back(v); });
  signal.setForeground(true);
  signal.setForeground(true);
  std::vector<bool> late;
  auto lateSub = signal.watch().listen([&](const bool& v) { late.push_back(v); });
  EXPECT_TRUE(late.empty());  // no replay
  EXPECT_TRUE(signal.isForeground());
  signal.setForeground(false);
  signal.dispose();
  // A real change from false to true, so its absence from both lists is due to dispose() and not
  // to the filter for repeats.
  signal.setForeground(true);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(late, (std::vector<bool>{false}));

  ValueSocketSignal socket(false);
  std::vector<bool> socketSeen;
  auto socketSub = socket.watch().listen([&](const bool& v) { socketSeen.push_back(v); });
  socket.setConnected(true);
  socket.setConnected(true);
  EXPECT_EQ(socketSeen, (std::vector<bool>{true}));
}

TEST(OnlineSignalTest, FollowTheMonitorEachByItsOwnTest) {
  FakeClock clock;
  auto monitor = std::make_shared<ApiConnectionMonitor>(clock);
  ConnectionOnlineSignal online(monitor);
  NotOfflineSignal notOffline(monitor);
  std::vector<bool> onlineSeen, notOfflineSeen;
  auto a = online.watch().listen([&](const bool& v) { onlineSeen.push_back(v); });
  auto b = notOffline.watch().listen([&](const bool& v) { notOfflineSeen.push_back(v); });
  // One failed report puts the monitor between online and offline. ConnectionOnlineSignal already
  // says false there, while NotOfflineSignal still says true.
  monitor->reportUnreachable();
  EXPECT_FALSE(online.isOnline());
  EXPECT_TRUE(notOffline.isOnline());
  monitor->reportReachable();
  EXPECT_EQ(onlineSeen, (std::vector<bool>{true, false, true}));
  // The monitor changed twice, but this signal's own answer stayed true, so nothing follows the
  // initial value.
  EXPECT_EQ(notOfflineSeen, (std::vector<bool>{true}));
}

TEST(SessionNoticesTest, RevocationsAndTheirTextForm) {
  EXPECT_TRUE((SessionRevocation{"t", "SESSION_INACTIVE"}).inactive());
  // The reason is compared without regard to case, and a missing reason does not count as
  // inactive.
  EXPECT_TRUE((SessionRevocation{"t", "session_inactive"}).inactive());
  EXPECT_FALSE((SessionRevocation{"t", std::nullopt}).inactive());
  // The text form must leave the token out, with or without a reason, so that printing a
  // revocation does not reveal it.
  EXPECT_EQ((SessionRevocation{"secret-token", std::nullopt}).toString(), "SessionRevocation(no reason)");
  EXPECT_EQ((SessionRevocation{"secret-token", "X_Y"}).toString(), "SessionRevocation(X_Y)");

  SessionRevocations revocations;
  std::vector<SessionRevocation> revoked;
  std::vector<QString> passwordChanges;
  auto a = revocations.revoked().listen([&](const SessionRevocation& r) { revoked.push_back(r); });
  auto b = revocations.passwordChangeRequired().listen([&](const QString& t) { passwordChanges.push_back(t); });
  revocations.report("t1", QString("SESSION_INACTIVE"));
  revocations.reportPasswordChangeRequired("t2");
  // One call ends both streams; the two reports after it must neither arrive nor fail.
  revocations.dispose();
  revocations.report("t3");
  revocations.reportPasswordChangeRequired("t4");
  EXPECT_EQ(revoked, (std::vector<SessionRevocation>{{"t1", "SESSION_INACTIVE"}}));
  EXPECT_EQ(passwordChanges, (std::vector<QString>{"t2"}));

  ChatsGone gone;
  std::vector<QString> ids;
  auto c = gone.reported().listen([&](const QString& id) { ids.push_back(id); });
  gone.report("c1");
  gone.close();
  gone.report("c2");
  EXPECT_EQ(ids, (std::vector<QString>{"c1"}));
}

TEST(SessionNoticesTest, ChatOfApiPath) {
  // The id is the segment right after the chats prefix, cut at the next "/" or "?" and decoded
  // afterwards. Decoding first would turn "c%2F1" into two segments and yield "c" instead of
  // "c/1". The words private and groups stand in the same place but are not ids. The prefix must
  // open the path, and a malformed escape such as "%zz" is kept as written.
  const std::vector<std::pair<QString, std::optional<QString>>> cases = {
      {"/api/v1/mobile/chats/c1/messages?after=5", QString("c1")},
      {"/api/v1/mobile/chats/c%2F1/messages", QString("c/1")},
      {"/api/v1/mobile/chats/c1", QString("c1")},
      {"/api/v1/mobile/chats/private", std::nullopt},
      {"/api/v1/mobile/chats/groups/", std::nullopt},
      {"/api/v1/mobile/chats/", std::nullopt},
      {"/api/v1/mobile/users/me", std::nullopt},
      {"/x/api/v1/mobile/chats/c1", std::nullopt},
      {"/api/v1/mobile/chats/50%zz", QString("50%zz")},
  };
  for (const auto& [path, id] : cases) EXPECT_EQ(chatOfApiPath(path), id) << path.toStdString();
}

TEST(BackendCapabilitiesTest, ColumnsPerBackendAndTextForm) {
  const auto api = BackendCapabilities::of(Backend::api);
  // Flags not named here keep their default, which the text form below shows as false.
  EXPECT_EQ(api, (BackendCapabilities{.reportMessage = true, .deleteAccount = true, .calls = true, .blocking = true}));
  EXPECT_EQ(api.toString(),
            "BackendCapabilities(markUnread: false, typing: false, deviceApproval: false, push: false, "
            "listAllPeople: false, reportMessage: true, deleteAccount: true, blocking: true, mixedAlbums: false, "
            "calls: true)");
  const auto fake = BackendCapabilities::of(Backend::fake);
  // Names the flags one by one, so a newly added flag is not covered until it is joined to this
  // chain.
  EXPECT_TRUE(fake.markUnread && fake.typing && fake.deviceApproval && fake.push && fake.listAllPeople &&
              fake.reportMessage && fake.deleteAccount && fake.calls && fake.blocking && fake.mixedAlbums);
}

}  // namespace
}  // namespace talvio
