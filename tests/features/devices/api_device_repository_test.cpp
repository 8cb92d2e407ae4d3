/*
 * Checks how device entries from the server become Device values, how a whole list is parsed and
 * ordered, and how the repository lists and signs out sessions. The parsing tests work on JSON
 * literals and a fixed time, so they need no server. The fixture tests run against the account
 * backend: sessions are created first, then this client signs in, and a repository built on that
 * sign-in watches the list. Sign-outs are judged both by the returned result and by what the
 * server holds afterwards.
 */
#include "features/account_backend.h"
#include "features/devices/data/api/api_device_repository.h"
#include "features/devices/data/api/device_response_dto.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using nlohmann::json;

// Also the fallback for entries that carry no times, so expectations can compare with it exactly.
const QDateTime now(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

Device one(json entry) { return DeviceResponseDto::fromJson(entry).toDevice(now); }

// Covers the fallbacks for sparse entries. Without a device name, the user agent's "Windows 10"
// gives the system and the name "Windows PC"; without any time, both times become now.
TEST(DeviceResponseDto, NamesKindsAndSystemLabels) {
  const auto own = one({{"id", "a"}, {"userAgent", "Talvio/1.2.0 (Windows 10)"}});
  EXPECT_EQ(own.name, QStringLiteral("Windows PC"));
  EXPECT_EQ(own.kind, DeviceKind::desktop);
  EXPECT_EQ(own.os, QStringLiteral("Windows 10"));
  EXPECT_EQ(own.lastActiveAt, now);
  EXPECT_EQ(own.signedInAt, now);
  // The parentheses hold only blanks, so the system label comes from the platform instead.
  EXPECT_EQ(one({{"id", "a"}, {"platform", "windows"}, {"userAgent", "Talvio/1.2.0 (  )"}}).os,
            QStringLiteral("Windows"));

  // The name is trimmed before use. Both Android entries share a platform, so it is the word
  // "tablet" in the name that separates the tablet from the phone.
  const auto tablet = one({{"id", "b"}, {"deviceName", "  Meeting room tablet "}, {"platform", "android"}});
  EXPECT_EQ(tablet.name, QStringLiteral("Meeting room tablet"));
  EXPECT_EQ(tablet.kind, DeviceKind::tablet);
  EXPECT_EQ(one({{"id", "b"}, {"deviceName", "Pixel"}, {"platform", "android"}}).kind, DeviceKind::phone);
  // A null isCurrent reads as false and does not make the entry unreadable, unlike the string
  // "true" in the list test below.
  const auto phone = one({{"id", "c"}, {"platform", "iOS"}, {"isCurrent", nullptr}});
  EXPECT_EQ(phone.os, QStringLiteral("iOS"));
  EXPECT_EQ(phone.kind, DeviceKind::phone);
  EXPECT_FALSE(phone.isCurrent);

  // 08:00 at +02:00 is 06:00 UTC. With no lastActiveAt, the creation time stands in for it.
  const auto created = one({{"id", "d"}, {"createdAt", "2024-04-01T08:00:00+02:00"}});
  EXPECT_EQ(created.lastActiveAt, QDateTime(QDate(2024, 4, 1), QTime(6, 0), Qt::UTC));
  EXPECT_EQ(created.signedInAt, created.lastActiveAt);
}

TEST(ApiDeviceRepository, SkipsUnreadableEntriesAndOrdersTiesById) {
  LogCapture log;
  const json body = {{"data",
                      {{{"id", "z"}, {"lastActiveAt", "2024-05-01T10:00:00Z"}},
                       {{"id", "bad"}, {"isCurrent", "true"}},
                       {{"id", "m"}, {"lastActiveAt", "2024-05-01T10:00:00Z"}},
                       {{"id", "old"}, {"lastActiveAt", "2024-04-01T10:00:00Z"}},
                       {{"id", "zz"}, {"lastActiveAt", "2024-01-01T10:00:00Z"}, {"isCurrent", true}},
                       {{"lastActiveAt", "2024-05-01T10:00:00Z"}},
                       42}}};
  QStringList ids;
  for (const Device& device : ApiDeviceRepository::parseDevices(body, now)) ids.append(device.id);
  // The current device leads although it was active longest ago; the rest run from newest to
  // oldest. "m" and "z" share a time, so the id decides. Three entries drop out with one warning
  // each: a string isCurrent, a missing id and a bare number.
  EXPECT_EQ(ids, (QStringList{"zz", "m", "z", "old"}));
  EXPECT_EQ(
      log.matching(QStringLiteral("talvio.auth"), LogLevel::warning, QStringLiteral("skipped an unreadable device"))
          .size(),
      3);

  EXPECT_EQ(ApiDeviceRepository::parseDevices(json::array({{{"id", "a"}}}), now).size(), 1);
  // A bare array is accepted, but a null or absent "data" throws, so a malformed answer can't pass
  // for an empty device list.
  for (const json& notAList : {json{{"data", nullptr}}, json{{"items", json::array()}}, json(3)}) {
    EXPECT_THROW(ApiDeviceRepository::parseDevices(notAList, now), DeviceFormatError) << notAList.dump();
  }
}

TEST(DeviceApiPaths, EncodesTheIdAsOneSegment) {
  // An unescaped slash would split the id into two path segments and address another resource.
  EXPECT_EQ(DeviceApiPaths::device(QStringLiteral("a/b c")), QStringLiteral("/api/v1/mobile/devices/a%2Fb%20c"));
}

class ApiDeviceRepositoryTest : public accounttest::AccountBackendTest {
 protected:
  // Spins the event loop in 20 ms turns, at most 300 of them (about 6 seconds), until the first
  // list arrives. It throws because gtest's ASSERT macros can't be used in a function that returns
  // a value.
  QList<Device> firstList(ApiDeviceRepository& repository) {
    std::optional<QList<Device>> seen;
    auto sub = repository.watchMyDevices().listen([&](const QList<Device>& list) { seen = list; });
    clock.flush();
    for (int i = 0; i < 300 && !seen; ++i) {
      QEventLoop loop;
      QTimer::singleShot(20, &loop, &QEventLoop::quit);
      loop.exec();
    }
    if (!seen) throw std::runtime_error("no device list arrived");
    return *seen;
  }
};

TEST_F(ApiDeviceRepositoryTest, ListsSignInsAndSignsOutOneOrAllOthers) {
  server().createSession(QStringLiteral("user-demo"));
  server().createSession(QStringLiteral("user-demo"));
  signIn();
  ApiDeviceRepository repository(api, foreground, monitor, {}, &clock);
  auto sub = repository.watchMyDevices().listen([](const QList<Device>&) {});
  const QList<Device> devices = firstList(repository);
  // Two created sessions plus this client's own sign-in.
  ASSERT_EQ(devices.size(), 3);
  EXPECT_TRUE(devices[0].isCurrent);

  const auto current = wait(repository.signOutDevice(devices[0].id));
  ASSERT_TRUE(current.err());
  EXPECT_EQ(current.err()->failure,
            AppFailure::validation(QStringLiteral("deviceId"), QStringLiteral("current_device")));
  // Checked before the sign-outs below, which do go to the server.
  EXPECT_TRUE(server().requests(QStringLiteral("DELETE")).empty());

  ASSERT_TRUE(wait(repository.signOutDevice(devices[1].id)).ok());
  ASSERT_TRUE(wait(repository.signOutAllOtherDevices()).ok());
  // A new repository has to fetch its own list, so the count reflects the server and not what the
  // first repository already held.
  ApiDeviceRepository fresh(api, foreground, monitor, {}, &clock);
  const QList<Device> left = firstList(fresh);
  ASSERT_EQ(left.size(), 1);
  EXPECT_TRUE(left[0].isCurrent);
  EXPECT_EQ(wait(repository.approveDevice(QStringLiteral("x"))), Result<void>(Err{AppFailure::notFound()}));
}

TEST_F(ApiDeviceRepositoryTest, ListsEverySignInWithThisOneFirst) {
  server().createSession(QStringLiteral("user-demo"));
  signIn();
  ApiDeviceRepository repository(api, foreground, monitor, {}, &clock);
  const QList<Device> devices = firstList(repository);
  ASSERT_EQ(devices.size(), 2);
  EXPECT_TRUE(devices[0].isCurrent);
  EXPECT_FALSE(devices[1].isCurrent);
  // Signing out this device by its id is refused here, without a request.
  const auto current = wait(repository.signOutDevice(devices[0].id));
  ASSERT_TRUE(current.err());
  EXPECT_EQ(current.err()->failure,
            AppFailure::validation(QStringLiteral("deviceId"), QStringLiteral("current_device")));
  EXPECT_TRUE(server().requests(QStringLiteral("DELETE")).empty());
}

}  // namespace
}  // namespace talvio
