/*
 * Opens the app lock settings screen over the real controller and checks which rows can be used,
 * which notes show and where clicks lead. The cases are a lock that is off, one the policy
 * requires, a policy still loading, and a change being saved. A test puts the stored PIN and the
 * loaded status in place before open(); the loading case sets its policy only afterwards, to see
 * the rows change. The wording of the delays is tested apart, at the end, without a screen.
 */
#include "app_lock_screen_harness.h"
#include "core/router/app_routes.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_marks.h"
#include "core/widgets/tl_select_row.h"
#include "core/widgets/tl_switch_row.h"
#include "core/widgets/tl_text.h"
#include "features/app_lock/presentation/app_lock_settings_screen.h"
#include "core/widgets/settings_page.h"
#include "l10n/app_localizations.h"

#include <QMenu>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using applocktest::AppLockScreenTest;
using applocktest::policyWith;
using std::chrono::seconds;

class AppLockSettingsScreenTest : public AppLockScreenTest {
 protected:
  void open() {
    screen.emplace(container(), router);
    screen->resize(420, 800);
    screen->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Widgets given to deleteLater() stay children of the screen until their deferred deletion is
  // delivered. Without the flush, findChild could return a row that has already been replaced, or
  // find one that should be gone. Look a row up again after a change instead of keeping its
  // pointer.
  template <typename W>
  W* find(const char* key) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return screen->findChild<W*>(QString::fromLatin1(key));
  }
  QStringList notes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList texts;
    // Texts come in the order findChildren meets the notes, and the comparisons below depend on
    // that order too.
    for (auto* note : screen->findChildren<SettingsNote*>()) texts << note->text();
    return texts;
  }

  // Declared before the screen, which holds on to it, so that the screen is destroyed first. It
  // starts at the settings location, so any other location later on comes from a click.
  AppRouter router{applocktest::appLockRoutes(), {}, QStringLiteral("/settings/app-lock")};
  std::optional<AppLockSettingsScreen> screen;
};

TEST_F(AppLockSettingsScreenTest, LockOffOffersOnlyTheSwitchThatOpensTheTurnOnFlow) {
  setPolicy(policyWith(false));
  ASSERT_TRUE(loaded().is<AppLockOff>());
  open();
  ASSERT_NE(find<QWidget>("settings.page.appLock"), nullptr);
  auto* toggle = find<TlSwitchRow>("appLock.toggle");
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->value());
  EXPECT_TRUE(toggle->interactive());
  EXPECT_EQ(find<QWidget>("appLock.biometrics"), nullptr);
  EXPECT_EQ(find<QWidget>("appLock.changePin"), nullptr);
  EXPECT_TRUE(notes().isEmpty());
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(currentLocationOf(router), AppRoutes::settingsCreatePin);
}

TEST_F(AppLockSettingsScreenTest, ARequiredLockStaysOnAtFullStrengthAndItsPinCanChange) {
  storePin(QStringLiteral("1234"), seconds(300));
  SecurityPolicy p = policyWith(true);
  p.autoLockOptions = {seconds(0), seconds(60)};
  setPolicy(p);
  ASSERT_TRUE(loaded().on());
  unlock(QStringLiteral("1234"));
  // availableKind() answers through a task: the kind is set before the screen opens and waited for
  // after it, as the biometrics row and its note depend on the answer.
  biometrics->kind = BiometricKind::none;
  open();
  processEventsUntil([&] { return biometricKindKnown(); });

  auto* toggle = find<TlSwitchRow>("appLock.toggle");
  EXPECT_TRUE(toggle->value());
  EXPECT_FALSE(toggle->interactive());
  // Held by the administrator: not faded.
  EXPECT_TRUE(toggle->mark()->markEnabled());
  auto* biometricsRow = find<TlSwitchRow>("appLock.biometrics");
  ASSERT_NE(biometricsRow, nullptr);
  EXPECT_FALSE(biometricsRow->interactive());
  // Unlike the toggle, this row is off because there is no biometric to use, so it is inert and
  // faded as well.
  EXPECT_FALSE(biometricsRow->mark()->markEnabled());
  EXPECT_TRUE(find<TlListRow>("appLock.changePin")->interactive());
  // The stored 300 s is not an option any more: the longest one below it shows.
  auto* select = find<TlSelectRow>("appLock.autoLock");
  ASSERT_NE(select, nullptr);
  // Read through the accessibility interface, so this also checks the value a screen reader is
  // given.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(select->field())->text(QAccessible::Value),
            QStringLiteral("After 1 minute"));
  EXPECT_EQ(notes(), (QStringList{AppLocalizations::english().appLockBiometricsSetUpFirst(),
                                  AppLocalizations::english().appLockRequiredNote()}));
  QTest::mouseClick(find<TlListRow>("appLock.changePin"), Qt::LeftButton);
  EXPECT_EQ(currentLocationOf(router), AppRoutes::settingsChangePin);
}

TEST_F(AppLockSettingsScreenTest, WhileThePolicyLoadsBiometricsStayOffAndTheDelayIsHidden) {
  storePin(QStringLiteral("1234"), std::nullopt, true);
  ASSERT_TRUE(loaded().on());
  open();
  auto* biometricsRow = find<TlSwitchRow>("appLock.biometrics");
  ASSERT_NE(biometricsRow, nullptr);
  // Stored as on but shown as off, because without a policy it is not known whether biometrics are
  // allowed. The stored choice is kept: policyWith(false) leaves biometricsAllowed at its default
  // of true, and the switch then shows on.
  EXPECT_FALSE(biometricsRow->value());
  EXPECT_FALSE(biometricsRow->interactive());
  EXPECT_EQ(find<QWidget>("appLock.autoLock"), nullptr);
  EXPECT_EQ(notes(), QStringList{AppLocalizations::english().appLockBiometricsTurnedOff()});
  setPolicy(policyWith(false));
  EXPECT_TRUE(find<TlSwitchRow>("appLock.biometrics")->value());
  EXPECT_NE(find<QWidget>("appLock.autoLock"), nullptr);
  EXPECT_TRUE(notes().isEmpty());
}

TEST_F(AppLockSettingsScreenTest, SavingsAreOneAtATimeAndReportWhatWentWrong) {
  storePin(QStringLiteral("1234"));
  setPolicy(policyWith(false));
  ASSERT_TRUE(loaded().on());
  unlock(QStringLiteral("1234"));
  open();
  processEventsUntil([&] { return biometricKindKnown(); });

  // A cancelled prompt is no error; an unrecognised one is.
  biometrics->answer = BiometricResult::cancelled;
  QTest::mouseClick(find<TlSwitchRow>("appLock.biometrics"), Qt::LeftButton);
  // This wait ends at once when the screen is not busy, so it counts on the click having started
  // the change before it returns.
  ASSERT_TRUE(processEventsUntil([&] { return !screen->busy(); }));
  EXPECT_EQ(find<QWidget>("appLock.error"), nullptr);
  biometrics->answer = BiometricResult::failed;
  QTest::mouseClick(find<TlSwitchRow>("appLock.biometrics"), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] { return !screen->busy(); }));
  auto* error = find<TlText>("appLock.error");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->text(), AppLocalizations::english().appLockBiometricsNotRecognised());

  // Picking a delay stores it and clears the last error.
  auto* select = find<TlSelectRow>("appLock.autoLock");
  // The test goes on after this click, so the menu has to open without blocking. Its entries are
  // found by object name, which ends in the delay in seconds: 300 for five minutes.
  QTest::mouseClick(select->field(), Qt::LeftButton);
  ASSERT_NE(select->menu(), nullptr);
  QAction* fiveMinutes = nullptr;
  for (QAction* action : select->menu()->actions()) {
    if (action->objectName() == QStringLiteral("appLock.autoLock.300")) fiveMinutes = action;
  }
  ASSERT_NE(fiveMinutes, nullptr);
  fiveMinutes->trigger();
  // While it is stored nothing else can change.
  EXPECT_TRUE(screen->busy());
  // find() delivers deferred deletions only and does not run the event loop, so these rows are
  // checked while the save is still under way.
  EXPECT_FALSE(find<TlSwitchRow>("appLock.toggle")->interactive());
  EXPECT_FALSE(find<TlSwitchRow>("appLock.biometrics")->interactive());
  EXPECT_FALSE(find<TlListRow>("appLock.changePin")->interactive());
  EXPECT_FALSE(find<TlSelectRow>("appLock.autoLock")->field()->interactive());
  ASSERT_TRUE(processEventsUntil([&] { return !screen->busy(); }));
  EXPECT_EQ(status().on()->autoLock, std::chrono::microseconds(seconds(300)));
  EXPECT_EQ(find<QWidget>("appLock.error"), nullptr);
}

TEST(AutoLockLabelTest, NamesDelaysInWholeUnits) {
  const AppLocalizations& texts = AppLocalizations::english();
  using std::chrono::microseconds;
  // A negative delay reads the same as zero.
  EXPECT_EQ(autoLockLabel(texts, microseconds(-1)), QStringLiteral("Immediately"));
  EXPECT_EQ(autoLockLabel(texts, microseconds::zero()), QStringLiteral("Immediately"));
  EXPECT_EQ(autoLockLabel(texts, seconds(1)), QStringLiteral("After 1 second"));
  EXPECT_EQ(autoLockLabel(texts, seconds(59)), QStringLiteral("After 59 seconds"));
  EXPECT_EQ(autoLockLabel(texts, seconds(60)), QStringLiteral("After 1 minute"));
  // Units are cut, not rounded: 3599 s is 59 minutes and 59 seconds, and rounding up would give 60
  // minutes.
  EXPECT_EQ(autoLockLabel(texts, seconds(3599)), QStringLiteral("After 59 minutes"));
  EXPECT_EQ(autoLockLabel(texts, seconds(7200)), QStringLiteral("After 2 hours"));
}

}  // namespace
}  // namespace talvio
