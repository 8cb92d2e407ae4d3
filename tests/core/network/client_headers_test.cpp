/*
 * Checks how a device gets a lasting id and a readable name, and how both end up in the headers of
 * a request. IdentityFixture joins an in-memory store and a scripted describer in a
 * DeviceIdentityStore that draws its id from fixed bytes, so the expected id is known in advance.
 * The header tests feed that identity and a version callback into ClientHeaders, and
 * ClientHeadersInterceptor merges the result into a request. When the store, the describer or the
 * version source fails, the tests expect a log entry and a usable fallback instead of an error.
 */
#include "core/network/client_headers.h"
#include "core/network/device_describer.h"
#include "core/network/device_identity.h"

#include "core/security/secure_store_keys.h"
#include "core/utils/delay.h"
#include "core/utils/wait_for.h"
#include "support/fake_clock.h"
#include "support/in_memory_secure_store.h"
#include "support/log_capture.h"

#include "network_printing.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

std::array<std::uint8_t, 16> fixedBytes() {
  std::array<std::uint8_t, 16> bytes{};
  bytes.fill(0xAB);
  return bytes;
}
// Sixteen bytes of 0xAB after the version and variant bits of a random UUID are set: byte 6 turns
// from ab into 4b, while byte 8 stays ab because its top bits are already 10.
const QString kFixedId = QStringLiteral("abababab-abab-4bab-abab-abababababab");

// A describer that answers after a wait on a fake clock, or throws.
class ScriptedDescriber final : public PluginDeviceDescriber {
 public:
  ScriptedDescriber(FakeClock* clock, std::optional<DeviceDescription> answer, bool throws = false)
      : PluginDeviceDescriber(QStringLiteral("windows")), clock_(clock), answer_(std::move(answer)), throws_(throws) {}
  QCoro::Task<std::optional<DeviceDescription>> describe() override {
    ++calls;
    // Without a clock nothing suspends here and the answer is ready at once. The call is counted
    // before the wait, so a load that is still running shows up in calls too.
    if (clock_) co_await delayFor(std::chrono::seconds(1), *clock_);
    if (throws_) throw std::runtime_error("no device information");
    co_return answer_;
  }
  int calls = 0;

 private:
  // Not owned: a test that passes a clock declares it before the fixture so that it outlives the
  // describer.
  FakeClock* clock_;
  std::optional<DeviceDescription> answer_;
  bool throws_;
};

// Members are initialised in declaration order, so store and describer must stay above identities,
// which is built from both.
struct IdentityFixture {
  std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<ScriptedDescriber> describer;
  std::unique_ptr<DeviceIdentityStore> identities;

  // The blanks around the default name are deliberate input: the identity is expected to carry the
  // trimmed "Windows PC".
  explicit IdentityFixture(std::optional<DeviceDescription> answer = DeviceDescription{" Windows PC ", "Windows 11"},
                           bool throws = false, FakeClock* clock = nullptr)
      : describer(std::make_shared<ScriptedDescriber>(clock, std::move(answer), throws)),
        identities(std::make_unique<DeviceIdentityStore>(store, describer, fixedBytes, QStringLiteral("windows"))) {}

  // Nothing here advances a fake clock, so a test that passes one calls identities->read() itself
  // and moves the clock before it waits.
  DeviceIdentity read() { return waitForTask(identities->read(), std::chrono::seconds(5)); }
};

TEST(DeviceIdentityTest, MakesStoresAndKeepsTheDeviceId) {
  IdentityFixture fixture;
  const auto identity = fixture.read();
  EXPECT_EQ(identity, (DeviceIdentity{kFixedId, "Windows PC", "windows", "Windows 11"}));
  EXPECT_EQ(fixture.store->entries().value(SecureStoreKeys::deviceId), kFixedId);
  EXPECT_EQ(identity.toString(), "DeviceIdentity(Windows PC, Windows 11)");

  // A second fixture has its own empty store, and the id must be written before the first read to
  // count as already stored.
  IdentityFixture stored;
  const QString kept = QStringLiteral("0f8e4c2a-1b3d-4e5f-8a9b-0c1d2e3f4a5b");
  waitForTask(stored.store->write(SecureStoreKeys::deviceId, kept));
  EXPECT_EQ(stored.read().deviceId, kept);
}

TEST(DeviceIdentityTest, AnUpperCaseStoredIdIsReplaced) {
  IdentityFixture fixture;
  // Apart from its upper case this is the id kept in the test above, so the case alone causes the
  // replacement, which is also written back to the store.
  waitForTask(fixture.store->write(SecureStoreKeys::deviceId, "0F8E4C2A-1B3D-4E5F-8A9B-0C1D2E3F4A5B"));
  EXPECT_EQ(fixture.read().deviceId, kFixedId);
  EXPECT_EQ(fixture.store->entries().value(SecureStoreKeys::deviceId), kFixedId);
}

TEST(DeviceIdentityTest, SecureStoreFailuresAreLoggedAndTheIdStillServes) {
  LogCapture logs;
  IdentityFixture fixture;
  // Both the read and the write of this key fail, hence the two log entries, and the generated id
  // is still returned.
  fixture.store->failOn(SecureStoreKeys::deviceId);
  EXPECT_EQ(fixture.read().deviceId, kFixedId);
  EXPECT_TRUE(logs.contains("talvio.device", 900, "could not read \"talvio.device_id.v1\": "));
  EXPECT_TRUE(logs.contains("talvio.device", 900, "could not write \"talvio.device_id.v1\": "));
}

TEST(DeviceIdentityTest, WithoutADescriptionThePlatformNamesTheDevice) {
  LogCapture logs;
  IdentityFixture throwing(std::nullopt, true);
  const auto identity = throwing.read();
  EXPECT_EQ(identity.deviceName, "Windows PC");
  EXPECT_EQ(identity.systemName, "");
  EXPECT_EQ(identity.systemLabel(), "Windows");
  EXPECT_TRUE(logs.contains("talvio.device", 900, "could not describe the device: std::runtime_error"));

  // A name of blanks trims to nothing and counts as missing, so the platform's kind name takes its
  // place.
  IdentityFixture blank(DeviceDescription{"  ", "  "});
  EXPECT_EQ(blank.read().deviceName, "Windows PC");
}

TEST(DeviceIdentityTest, ReadsBeforeTheLoadEndsShareOneLoad) {
  FakeClock clock;
  IdentityFixture fixture(DeviceDescription{"Windows PC", "Windows 10"}, false, &clock);
  auto first = fixture.identities->read();
  auto second = fixture.identities->read();
  // The clock may move only after both reads have begun. Otherwise the second would find a
  // finished load and prove nothing about sharing one that is still running.
  clock.advance(std::chrono::seconds(1));
  EXPECT_EQ(waitForTask(std::move(first)), waitForTask(std::move(second)));
  EXPECT_EQ(fixture.describer->calls, 1);
  EXPECT_EQ(fixture.store->calls(), QStringList({"read talvio.device_id.v1", "write talvio.device_id.v1"}));
}

TEST(DeviceIdentityTest, LabelsAndKindNames) {
  // The "tv" row covers an unknown platform: its key comes back unchanged as the label, and the
  // kind falls back to "Device".
  const std::vector<std::tuple<QString, QString, QString>> cases = {
      {"android", "Android", "Android phone"}, {"ios", "iOS", "iPhone"},       {"macos", "macOS", "Mac"},
      {"windows", "Windows", "Windows PC"},    {"linux", "Linux", "Linux PC"}, {"tv", "tv", "Device"},
  };
  for (const auto& [key, label, kind] : cases) {
    EXPECT_EQ((DeviceIdentity{"id", "n", key, ""}).platformLabel(), label);
    EXPECT_EQ(deviceKindName(key), kind);
  }
}

TEST(PluginDeviceDescriberTest, DescribesEachPlatform) {
  auto describe = [](const QString& key, DeviceFacts facts) { return PluginDeviceDescriber::describe(key, facts); };
  EXPECT_EQ(describe("windows", {.windowsBuildNumber = 19045}), (DeviceDescription{"Windows PC", "Windows 10"}));
  // With 19045 above still giving Windows 10, this pins 22000 itself to the Windows 11 side of the
  // boundary.
  EXPECT_EQ(describe("windows", {.windowsBuildNumber = 22000})->systemName, "Windows 11");
  EXPECT_EQ(describe("windows", {.windowsBuildNumber = 22631})->systemName, "Windows 11");

  // The maker gets a capital first letter and goes before the model, unless the model already
  // starts with it. An empty maker leaves just the trimmed model.
  const std::vector<std::tuple<QString, QString, QString>> android = {
      {"samsung", "SM-A515F", "Samsung SM-A515F"},
      {"google", "Pixel 7", "Google Pixel 7"},
      {"Google", "Google Pixel 7", "Google Pixel 7"},
      {"", " Pixel 7 ", "Pixel 7"},
  };
  for (const auto& [maker, model, name] : android) {
    DeviceFacts facts;
    facts.androidManufacturer = maker;
    facts.androidModel = model;
    facts.androidRelease = "14";
    EXPECT_EQ(describe("android", facts), (DeviceDescription{name, "Android 14"})) << maker.toStdString();
  }

  DeviceFacts ios;
  ios.iosModel = "iPhone15,2";
  ios.iosSystemVersion = "17.1";
  EXPECT_EQ(describe("ios", ios), (DeviceDescription{"iPhone15,2", "iOS 17.1"}));

  DeviceFacts mac;
  mac.macosMajor = 14;
  mac.macosMinor = 2;
  EXPECT_EQ(describe("macos", mac), (DeviceDescription{"Mac", "macOS 14.2"}));
  // The same facts are reused, so major 14 and minor 2 still hold and the patch adds a third part:
  // "14.2" becomes "14.2.1".
  mac.macosPatch = 1;
  mac.macosModelName = QString(70, 'M').replace(60, 1, ' ');  // cut at 64, then the blank before it goes
  const auto described = describe("macos", mac);
  EXPECT_EQ(described->systemName, "macOS 14.2.1");
  // The cut keeps indexes 0 to 63: 60 letters, the blank at index 60 and three more letters. That
  // blank is inside the text, so it stays.
  EXPECT_EQ(described->name, QString(60, 'M') + QString(" MMM"));

  DeviceFacts blankAtCut;
  // Here the blank is the 64th character, so it ends the cut text and is trimmed, which leaves 63.
  blankAtCut.iosModelName = QString(63, 'x') + QStringLiteral(" tail");
  EXPECT_EQ(describe("ios", blankAtCut)->name, QString(63, 'x'));

  EXPECT_FALSE(describe("tv", {}));
}

// ---- Client headers ------------------------------------------------------

QCoro::Task<QString> version(QString text) { co_return text; }
// The co_return after the throw makes this a coroutine, so the exception is kept in the task and
// appears when it is awaited, not when the function is called.
QCoro::Task<QString> noVersion() {
  throw std::runtime_error("no package information");
  co_return QString();
}

TEST(ClientHeadersTest, BuildsTheFourHeadersOnce) {
  IdentityFixture fixture;
  int versionCalls = 0;
  ClientHeaders headers([&] { return fixture.identities->read(); },
                        [&] {
                          ++versionCalls;
                          return version("1.4.0");
                        });
  const auto map = waitForTask(headers.read());
  EXPECT_EQ(map, (ClientHeaderMap{{"user-agent", "Talvio/1.4.0 (Windows 11)"},
                                  {"x-device-id", kFixedId.toUtf8()},
                                  {"x-device-name", "Windows PC"},
                                  {"x-platform", "windows"}}));
  // A second read must reuse the first result, which the unchanged count of version calls shows.
  waitForTask(headers.read());
  EXPECT_EQ(versionCalls, 1);
}

TEST(ClientHeadersTest, AMissingVersionReadsUnknown) {
  LogCapture logs;
  IdentityFixture fixture(std::nullopt);
  ClientHeaders headers([&] { return fixture.identities->read(); }, noVersion);
  // With no description there is no system name either, so the part in brackets falls back to the
  // platform label.
  EXPECT_EQ(waitForTask(headers.read()).value("user-agent"), "Talvio/unknown (Windows)");
  EXPECT_TRUE(logs.contains("talvio.api", 900, "app version unavailable: std::runtime_error"));
}

TEST(ClientHeadersInterceptorTest, ReplacesHeadersOfTheSameNameAndSurvivesAFailure) {
  IdentityFixture fixture;
  auto headers =
      std::make_shared<ClientHeaders>([&] { return fixture.identities->read(); }, [] { return version("2.0"); });
  ClientHeadersInterceptor interceptor(headers);
  ApiRequest request;
  request.setHeader("User-Agent", "other");
  request.setHeader("accept", "application/json");
  const auto out = waitForTask(interceptor.onRequest(request));
  EXPECT_EQ(out.header("user-agent"), QByteArray("Talvio/2.0 (Windows 11)"));
  EXPECT_EQ(out.header("accept"), QByteArray("application/json"));
  // The four client headers plus accept. Had "User-Agent" not been matched regardless of case,
  // there would be six.
  EXPECT_EQ(out.headers().size(), 5);

  LogCapture logs;
  auto failing = std::make_shared<ClientHeaders>(
      []() -> QCoro::Task<DeviceIdentity> {
        throw std::logic_error("broken");
        co_return DeviceIdentity{};
      },
      [] { return version("2.0"); });
  ClientHeadersInterceptor broken(failing);
  // When the headers cannot be built, the request goes on as it came, with its own user agent.
  const auto passed = waitForTask(broken.onRequest(request));
  EXPECT_EQ(passed.header("user-agent"), QByteArray("other"));
  EXPECT_TRUE(logs.contains("talvio.api", 900, "client headers unavailable: std::logic_error"));
}

}  // namespace
}  // namespace talvio
