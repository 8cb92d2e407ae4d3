// The tray menu as values, the native tray's in-place updates, and the badge label.

#include "app/desktop/app_badge.h"
#include "app/desktop/system_tray.h"
#include "app/desktop/tray_menu.h"
#include "core/utils/wait_for.h"
#include "core/utils/main_window.h"
#include "l10n/app_localizations.h"
#include "support/event_loop.h"
#include "support/eventually.h"
#include "support/fake_clock.h"
#include "support/ui_kit.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QDBusConnection>
#include <QMenu>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

const AppLocalizations& texts() { return AppLocalizations::english(); }

// Turns a menu into plain strings so that one comparison covers text, order and position; an entry
// that is not an item, where get_if gives null, becomes "---" and keeps its place.
QStringList labels(const std::vector<TrayMenuEntry>& entries) {
  QStringList out;
  for (const auto& entry : entries) {
    const auto* item = std::get_if<TrayMenuItem>(&entry);
    out << (item ? item->label : QStringLiteral("---"));
  }
  return out;
}

// The index counts separators too. A wrong one fails loudly: at() throws past the end, and
// std::get throws on a separator.
const TrayMenuItem& itemAt(const TrayMenu& menu, int index) { return std::get<TrayMenuItem>(menu.entries.at(index)); }

// The starting point for the signed-in tests, which change what they need. Connection and mute
// keep their defaults, which the tests below see as "Connected" and not muted.
TrayMenuState signedIn() {
  TrayMenuState state;
  state.signedIn = true;
  state.profileName = QStringLiteral("Dara Sok");
  state.unreadCount = 3;
  state.muteOffered = true;
  state.launchAtLoginSupported = true;
  return state;
}

TEST(TrayMenu, SignedOutOffersOpeningAndQuittingOnly) {
  TrayMenuState state;
  state.launchAtLoginSupported = true;
  const TrayMenu menu = buildTrayMenu(texts(), state);
  EXPECT_EQ(menu.tooltip, QStringLiteral("Talvio"));
  EXPECT_EQ(labels(menu.entries),
            (QStringList{"Open Talvio", "Start with this computer", "---", "Quit Talvio",
                         "If you quit, you will not receive messages on this computer until you open Talvio again."}));
  // Entry 3 is Quit: Open Talvio, the start-up switch and the separator take 0 to 2.
  EXPECT_EQ(itemAt(menu, 2 + 1).action, TrayAction::quit);
  EXPECT_FALSE(itemAt(menu, 4).enabled);
  EXPECT_FALSE(itemAt(menu, 4).action.has_value());
}

TEST(TrayMenu, SignedInShowsWhoAndTheConnectionWithTheUnreadCount) {
  const TrayMenu menu = buildTrayMenu(texts(), signedIn());
  EXPECT_EQ(menu.tooltip, QStringLiteral("Talvio · 3 unread"));
  // The comparison stops after five entries. The cases below rely on these positions, with the
  // status line at 1 and the mute submenu at 4.
  EXPECT_EQ(labels(menu.entries).mid(0, 5),
            (QStringList{"Dara Sok", "Connected · 3 unread", "---", "Open Talvio", "Mute notifications"}));
  EXPECT_FALSE(itemAt(menu, 0).enabled);
  // Not muted: no box checked, nothing to unmute.
  const auto& submenu = *itemAt(menu, 4).submenu;
  // Entries 0 to 3 of the submenu carry the check boxes; entry 5 ends a mute, so it is enabled
  // just while one is running.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::get<TrayMenuItem>(submenu[i]).checked, false);
  EXPECT_FALSE(std::get<TrayMenuItem>(submenu[5]).enabled);
}

// Every case starts from a fresh signedIn() state, applies its own change, builds the menu and
// looks at just the lines that change should reach, so one case cannot leak into the next.
TEST(TrayMenu, InputsChangeTheLinesTheyOwn) {
  struct Case {
    const char* what;
    std::function<void(TrayMenuState&)> change;
    std::function<void(const TrayMenu&)> expect;
  };
  // Without the profile name everything moves up by one, so the first case reads the status line
  // at 0 where later ones read it at 1.
  const std::vector<Case> cases{
      {"an empty profile name adds no line", [](TrayMenuState& s) { s.profileName = QString(); },
       [](const TrayMenu& m) { EXPECT_EQ(itemAt(m, 0).label, QStringLiteral("Connected · 3 unread")); }},
      {"offline without unread",
       [](TrayMenuState& s) {
         s.connection = ConnectionStatus::offline;
         s.unreadCount = 0;
       },
       [](const TrayMenu& m) {
         EXPECT_EQ(itemAt(m, 1).label, QStringLiteral("No connection"));
         EXPECT_EQ(m.tooltip, QStringLiteral("Talvio"));
       }},
      {"connecting", [](TrayMenuState& s) { s.connection = ConnectionStatus::connecting; },
       [](const TrayMenu& m) { EXPECT_EQ(itemAt(m, 1).label, QStringLiteral("Connecting… · 3 unread")); }},
      {"a call names the peer whatever the unread count",
       [](TrayMenuState& s) { s.callPeerName = QStringLiteral("Vanna"); },
       [](const TrayMenu& m) { EXPECT_EQ(m.tooltip, QStringLiteral("On a call with Vanna")); }},
      {"muted for 8 hours", [](TrayMenuState& s) { s.mute = TrayMute{TrayMuteChoice::eightHours}; },
       [](const TrayMenu& m) {
         const auto& sub = *itemAt(m, 4).submenu;
         EXPECT_EQ(std::get<TrayMenuItem>(sub[1]).checked, true);
         EXPECT_EQ(std::get<TrayMenuItem>(sub[0]).checked, false);
         EXPECT_TRUE(std::get<TrayMenuItem>(sub[5]).enabled);
       }},
      {"a restored timed mute checks no box but can be ended",
       [](TrayMenuState& s) { s.mute = TrayMute{std::nullopt}; },
       [](const TrayMenu& m) {
         // With no choice recorded in the mute, no box can be matched, yet the mute is still
         // running and entry 5 must stay usable to end it.
         const auto& sub = *itemAt(m, 4).submenu;
         for (int i = 0; i < 4; ++i) EXPECT_EQ(std::get<TrayMenuItem>(sub[i]).checked, false);
         EXPECT_TRUE(std::get<TrayMenuItem>(sub[5]).enabled);
       }},
      {"launch at login not supported", [](TrayMenuState& s) { s.launchAtLoginSupported = false; },
       [](const TrayMenu& m) { EXPECT_FALSE(labels(m.entries).contains(QStringLiteral("Start with this computer"))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TrayMenuState state = signedIn();
    c.change(state);
    c.expect(buildTrayMenu(texts(), state));
  }
}

// menuBuilds() and the address of the menu together tell an update from a rebuild: texts may
// change in the existing QMenu, while a different set of entries raises the count.
TEST(NativeSystemTray, UpdatesTheMenuInPlaceAndRebuildsItOnlyForANewStructure) {
  ensureUiKit();
  NativeSystemTray tray([] { return true; });
  std::vector<TrayAction> actions;
  auto subscription = tray.actions().listen([&](const TrayAction& action) { actions.push_back(action); });

  waitForTask(tray.show(buildTrayMenu(texts(), signedIn())));
  ASSERT_TRUE(tray.isShown());
  EXPECT_EQ(tray.menuBuilds(), 1);
  QMenu* menu = tray.menu();

  TrayMenuState more = signedIn();
  more.unreadCount = 4;
  waitForTask(tray.show(buildTrayMenu(texts(), more)));
  EXPECT_EQ(tray.menuBuilds(), 1);
  EXPECT_EQ(tray.menu(), menu);
  EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("Connected · 4 unread"));
  waitForTask(tray.show(buildTrayMenu(texts(), more)));
  EXPECT_EQ(tray.menuBuilds(), 1);

  waitForTask(tray.show(buildTrayMenu(texts(), TrayMenuState{})));  // signed out: new structure
  EXPECT_EQ(tray.menuBuilds(), 2);

  // triggerItem looks an entry up by its label and reports whether it could be triggered; the
  // disabled note is refused and so adds nothing to the recorded actions.
  EXPECT_TRUE(tray.triggerItem(QStringLiteral("Quit Talvio")));
  EXPECT_FALSE(tray.triggerItem(
      QStringLiteral("If you quit, you will not receive messages on this computer until you open Talvio again.")));
  EXPECT_EQ(actions, std::vector<TrayAction>{TrayAction::quit});

  waitForTask(tray.remove());
  EXPECT_FALSE(tray.isShown());
}

TEST(NativeSystemTray, TheProgramIconDrawsTheLogoAtEverySizeItOffers) {
  ensureUiKit();
  const QIcon icon = NativeSystemTray::programIcon();
  ASSERT_FALSE(icon.isNull());
  const QList<QSize> sizes = icon.availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));
  EXPECT_TRUE(sizes.contains(QSize(256, 256)));
  for (const QSize& size : sizes) {
    const QImage image = icon.pixmap(size).toImage();
    // Checked before the pixel is read, because the middle is worked out from the requested size:
    // for 16 x 16 it is pixel (8, 8), which the image must really have.
    ASSERT_EQ(image.size(), size);
    // Drawn, not blank: the logo's middle is opaque.
    EXPECT_EQ(qAlpha(image.pixel(size.width() / 2, size.height() / 2)), 255) << size.width();
  }
}

TEST(NativeSystemTray, MakesNoIconWhereTheDesktopHasNoTray) {
  ensureUiKit();
  NativeSystemTray tray([] { return false; });
  waitForTask(tray.show(buildTrayMenu(texts(), TrayMenuState{})));
  EXPECT_FALSE(tray.isShown());
  EXPECT_EQ(tray.menu(), nullptr);
}

TEST(NativeSystemTray, FollowsATrayThatAppearsAfterStartUpAndOneThatGoes) {
  ensureUiKit();
  // Declared before the tray so that it outlives it; the recheck runs on this clock and happens
  // when the test advances it.
  FakeTime time;
  bool available = false;
  NativeSystemTray tray([&] { return available; });
  const TrayMenu menu = buildTrayMenu(texts(), signedIn());
  waitForTask(tray.show(menu));
  EXPECT_FALSE(tray.isShown());

  // The panel starts later: the next look finds it and shows the kept menu.
  available = true;
  time.advance(NativeSystemTray::recheckInterval);
  ASSERT_TRUE(tray.isShown());
  ASSERT_NE(tray.menu(), nullptr);
  EXPECT_EQ(tray.menu()->actions().at(1)->text(), QStringLiteral("Connected · 3 unread"));

  // A panel's tray host coming and going on the session bus is followed at once.
  QDBusConnection panel = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-test-panel"));
  if (!panel.isConnected()) GTEST_SKIP() << "no session bus (run under scripts/with-test-session)";
  const QString host = QStringLiteral("org.kde.StatusNotifierWatcher");
  // The flag changes before the name does, because the tray asks again when the name's owner
  // changes: the bus signal prompts the look and the flag decides the result. The test does not
  // advance the fake clock here, so the recheck interval is not what brings the change.
  available = false;
  ASSERT_TRUE(panel.registerService(host));
  EXPECT_EVENTUALLY(!tray.isShown());
  available = true;
  panel.unregisterService(host);
  EXPECT_EVENTUALLY(tray.isShown());
  ASSERT_NE(tray.menu(), nullptr);
  EXPECT_EQ(tray.menu()->actions().at(1)->text(), QStringLiteral("Connected · 3 unread"));
  QDBusConnection::disconnectFromBus(QStringLiteral("tray-test-panel"));
}

// Zero and below give an empty label, 99 is still written out, and 100 is the first count shown as
// "99+".
TEST(AppBadge, LabelsCapAtTheMaximum) {
  const std::vector<std::pair<int, QString>> cases{{-3, ""},   {0, ""},      {1, "1"},
                                                   {99, "99"}, {100, "99+"}, {5000, "99+"}};
  for (const auto& [count, label] : cases) EXPECT_EQ(badgeLabel(count, 99), label) << count;
}

TEST(AppBadge, OnlyTheLatestCountIsAppliedOnceTheWindowExistsAndRepeatsAreSkipped) {
  ensureUiKit();
  auto controller = std::make_shared<NativeWindowController>([] {}, QString());
  auto tray = std::make_shared<NativeSystemTray>([] { return true; });
  std::vector<int> sent;
  NativeAppBadge badge(controller, tray, [&](int count) {
    sent.push_back(count);
    return true;
  });
  // None of these calls waits for the missing window. A newer count replaces the one still
  // pending, so 3 and 4 are never sent.
  for (int count : {3, 4, 5}) waitForTask(badge.setCount(count));
  EXPECT_TRUE(sent.empty());

  QWidget window;
  // The controller finds the main window by this name; without it the wait for isReady() below
  // would run out.
  window.setObjectName(QLatin1String(mainWindowObjectName));
  ASSERT_TRUE(processEventsUntil([&] { return controller->isReady(); }, std::chrono::seconds(3)));
  EXPECT_EQ(sent, std::vector<int>{5});
  EXPECT_EQ(tray->badgeLabel(), QStringLiteral("5"));

  // 5 was already sent, so the list stays at one entry. 120 is a new count, and the tray label
  // caps it at 99+.
  waitForTask(badge.setCount(5));
  EXPECT_EQ(sent.size(), 1u);
  waitForTask(badge.setCount(120));
  EXPECT_EQ(tray->badgeLabel(), QStringLiteral("99+"));
}

}  // namespace
}  // namespace talvio
