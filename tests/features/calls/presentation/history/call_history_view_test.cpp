// The calls view's rows against the signed-in demo user on the dev backend:
// who may be called back (blocked parties and closed accounts may not), who
// shows online, and the menu and actions every row keeps.

#include "core/config/config_providers.h"
#include "shared/store/talvio_database_provider.h"
#include "shared/realtime/realtime_providers.h"
#include "shared/realtime/realtime_connection_manager.h"
#include "core/security/secure_store_provider.h"
#include "core/utils/reactive/stream_controller.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_context_menu.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/auth/application/auth_providers.h"
#include "features/auth/keyring.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/calls/application/call_media_providers.h"
#include "features/calls/application/call_providers.h"
#include "features/calls/data/history/local_call_history_repository.h"
#include "features/calls/domain/media_engine.h"
#include "features/calls/presentation/history/call_history_view.h"
#include "support/dev_server.h"
#include "support/event_loop.h"
#include "support/eventually.h"
#include "support/task_result.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// Every entry is dated one hour before now, so pastCall leaves entries' order to chance rather
// than to the caller. The id matters most here: the row, its call button and the lookups in the
// fixture are all named from it, as in "calls.row.e-anna" and "calls.row.e-anna.call".
CallHistoryEntry pastCall(const QString& id, const QString& peerId, const QString& name, CallDirection direction,
                          CallResult result) {
  CallHistoryEntry entry;
  entry.id = id;
  entry.peerId = peerId;
  entry.name = name;
  entry.direction = direction;
  entry.result = result;
  entry.time = QDateTime::currentDateTimeUtc().addSecs(-3600);
  return entry;
}

// Signs the demo user in against the dev server and feeds the view through the real history
// repository: a test adds entries to log, calls show() and then polls state() until the row has
// settled. Only the settings, the key store, the database folder, the history and the media engine
// are overridden in the container; the other providers are the app's own.
class CallHistoryViewTest : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    SKIP_WITHOUT_KEYRING();
    ensureUiKit();
    waits_.emplace(15s);
    AppConfig config = AppConfig::fromEnvironment();
    config.apiBaseUrl = server().baseUrl();
    // The repository is given both streams before a test adds anything, so entries passed to
    // log.add() reach it even when show() comes later.
    history = std::make_shared<LocalCallHistoryRepository>(log.stream(), resets.stream());
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        secureStoreProvider.overrideWithValue(std::shared_ptr<SecureStore>(authtest::keyringForThisTest())),
        appConfigProvider.overrideWithValue(config),
        databaseDirectoryProvider.overrideWithValue(databaseDir.path()),
        callHistoryRepositoryProvider.overrideWithValue(std::shared_ptr<CallHistoryRepository>(history)),
        mediaEngineProvider.overrideWith([](Ref&) -> std::shared_ptr<MediaEngine> {
          // One test places a call for real through the call controller, so the engine is replaced
          // for all tests here.
          return std::make_shared<NoMediaEngine>();
        })});
    auto signingIn =
        container->read(authRepositoryProvider)->signIn(QStringLiteral("012 345 678"), QStringLiteral("talvio-demo"));
    const auto outcome = resultOf(std::move(signingIn), 15s);
    // A failed ASSERT returns from SetUp only, but GoogleTest then skips the test body, so no test
    // runs signed out.
    ASSERT_TRUE(outcome.ok()) << outcome.toString().toStdString();
    // Presence follows the realtime connection, as in the signed-in app.
    auto starting = container->read(realtimeConnectionManagerProvider)->start();
    // The outcome is dropped on purpose of the flow: a connection that did not start shows up
    // later, as a row that never becomes "online".
    resultOf(std::move(starting), 15s);
  }

  // The order matters. The view was built on *container, so the window goes first; a running call
  // is hung up while its controller still exists; the history is disposed last because the
  // container was handed it as an override.
  void TearDown() override {
    window.reset();
    // TearDown also runs when SetUp stopped early, and then container and history may still be
    // null.
    if (container) {
      if (container->read(callControllerProvider)) {
        // The call-back test ends with its call to Anna still open, so it is ended here and given
        // up to 10 seconds before the container goes.
        resultOf(container->read(callControllerProvider.notifier())->hangUpAndWait(), 10s);
      }
      container->dispose();
    }
    if (history) history->dispose();
  }

  // The view in a shown window, as the calls dialog holds it.
  CallHistoryView* show() {
    // The window owns the view once the layout has taken it in, so the returned pointer is good
    // until TearDown or another show() replaces the window.
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    auto* view = new CallHistoryView(*container, true, [this] { ++leaves; });
    layout->addWidget(view);
    window->resize(420, 520);
    window->show();
    return view;
  }

  // Gives null while the list has no such row. state() handles that, but tap() does not, so wait
  // for the row before tapping it.
  QWidget* row(const QString& id) { return window->findChild<QWidget*>(QStringLiteral("calls.row.") + id); }

  // Per row: "may call" when the call-back button is there, "online" when the avatar shows the dot.
  QString state(const QString& id) {
    QWidget* shown = row(id);
    // A missing row gets its own text because an empty string already means a row with neither
    // button nor dot. Without this, the blocked and closed cases would pass before their rows
    // appeared.
    if (!shown) return QStringLiteral("no row");
    auto* button = shown->findChild<TlButton*>(QStringLiteral("calls.row.") + id + QStringLiteral(".call"));
    auto* avatar = shown->findChild<TlAvatar*>();
    QStringList parts;
    // isHidden() asks about the button itself, so the answer does not depend on whether its
    // parents are on screen.
    if (button && !button->isHidden()) parts << QStringLiteral("may call");
    if (avatar && avatar->showsDot()) parts << QStringLiteral("online");
    return parts.join(QStringLiteral(", "));
  }

  void tap(QWidget* target) { QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(120, target->height() / 2)); }

  bool calling() { return container->read(callControllerProvider).has_value(); }

  // Members are destroyed in reverse order, so the window, the container and the history go before
  // the streams and the database folder they were given.
  QTemporaryDir databaseDir;
  StreamController<CallHistoryEntry> log;
  StreamController<bool> resets;
  std::optional<LongerWaits> waits_;
  std::shared_ptr<LocalCallHistoryRepository> history;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> window;
  int leaves = 0;
};

TEST_F(CallHistoryViewTest, BlockedPartiesAndClosedAccountsCannotBeCalledBackNorShowOnline) {
  // Daniel is online in the seed, Henrik's account is deactivated, nobody has the last id.
  auto blocking = container->read(blockActionsProvider.notifier())->block(QStringLiteral("user-daniel"));
  // Blocking has to finish first. Daniel would otherwise count as callable and online, and the
  // test could not tell a block from a late update.
  ASSERT_FALSE(resultOf(std::move(blocking), 10s).err());
  log.add(pastCall(QStringLiteral("e-nobody"), QStringLiteral("user-nobody"), QStringLiteral("Old Friend"),
                   CallDirection::outgoing, CallResult::declined));
  log.add(pastCall(QStringLiteral("e-henrik"), QStringLiteral("user-henrik"), QStringLiteral("Henrik Jensen"),
                   CallDirection::outgoing, CallResult::answered));
  log.add(pastCall(QStringLiteral("e-daniel"), QStringLiteral("user-daniel"), QStringLiteral("Daniel Okafor"),
                   CallDirection::incoming, CallResult::missed));
  log.add(pastCall(QStringLiteral("e-anna"), QStringLiteral("user-anna"), QStringLiteral("Anna Keller"),
                   CallDirection::incoming, CallResult::answered));
  show();
  struct Case {
    const char* id;
    const char* state;
  };
  // Polled, since account and presence data may arrive after the rows. Anna's button and dot join
  // to "may call, online"; Daniel and Henrik must have a row with neither; the unknown id keeps
  // its button but shows no dot.
  for (const Case& c : {Case{"e-anna", "may call, online"}, Case{"e-daniel", ""}, Case{"e-henrik", ""},
                        Case{"e-nobody", "may call"}}) {
    EXPECT_EVENTUALLY_EQ(state(QString::fromUtf8(c.id)), QString::fromUtf8(c.state)) << c.id;
  }

  // A tap on a row that may not call does nothing; on one that may, it calls and then leaves the view.
  tap(row(QStringLiteral("e-daniel")));
  tap(row(QStringLiteral("e-henrik")));
  // The condition is never true, so this runs the event loop for the full 200 ms. A call started
  // wrongly by either tap gets time to show before the checks below.
  processEventsUntil([] { return false; }, 200ms);
  EXPECT_FALSE(calling());
  EXPECT_EQ(leaves, 0);
  tap(row(QStringLiteral("e-anna")));
  // Fatal on failure, because the next line reads through the optional call.
  ASSERT_EVENTUALLY(calling());
  EXPECT_EQ(container->read(callControllerProvider)->peer.id, QStringLiteral("user-anna"));
  EXPECT_EQ(leaves, 1);
}

TEST_F(CallHistoryViewTest, EveryRowKeepsItsMenuByLongPressAndItsTwoActionsForAssistiveTechnology) {
  log.add(pastCall(QStringLiteral("e-henrik"), QStringLiteral("user-henrik"), QStringLiteral("Henrik Jensen"),
                   CallDirection::outgoing, CallResult::answered));
  log.add(pastCall(QStringLiteral("e-anna"), QStringLiteral("user-anna"), QStringLiteral("Anna Keller"),
                   CallDirection::incoming, CallResult::answered));
  CallHistoryView* view = show();
  // An empty state means the row exists and the closed account has already taken effect, since a
  // missing row reads "no row".
  ASSERT_EVENTUALLY(row(QStringLiteral("e-henrik")) && state(QStringLiteral("e-henrik")).isEmpty());

  // Held down: the menu opens at the row's centre, and letting go calls nobody.
  QWidget* anna = row(QStringLiteral("e-anna"));
  // Press without release: the wait below keeps the event loop turning, which lets the hold time
  // run out and the menu open.
  QTest::mousePress(anna, Qt::LeftButton, {}, QPoint(120, anna->height() / 2));
  ASSERT_EVENTUALLY(window->findChild<QWidget*>(QStringLiteral("calls.menu.openChat")));
  EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("calls.menu.delete")));
  QTest::mouseRelease(anna, Qt::LeftButton, {}, QPoint(120, anna->height() / 2));
  processEventsUntil([] { return false; }, 100ms);
  EXPECT_FALSE(calling());
  // Picking "Open chat" leaves the view first (the dialog closes before the chat opens).
  auto* openChat = window->findChild<QWidget*>(QStringLiteral("calls.menu.openChat"));
  ASSERT_EVENTUALLY(openChat->isVisible());
  QTest::mouseClick(openChat, Qt::LeftButton);
  EXPECT_EVENTUALLY_EQ(leaves, 1);
  EXPECT_EVENTUALLY(!window->findChild<QWidget*>(QStringLiteral("calls.menu.openChat")));

  // The row of a closed account is one node offering both actions; "Delete entry" removes it.
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(row(QStringLiteral("e-henrik")));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role(), QAccessible::ListItem);
  EXPECT_TRUE(node->text(QAccessible::Name).startsWith(QStringLiteral("Henrik Jensen, Outgoing")))
      << node->text(QAccessible::Name).toStdString();
  ASSERT_NE(node->actionInterface(), nullptr);
  const QStringList actions = node->actionInterface()->actionNames();
  EXPECT_TRUE(actions.contains(QStringLiteral("Open chat"))) << actions.join(u',').toStdString();
  EXPECT_TRUE(actions.contains(QStringLiteral("Delete entry"))) << actions.join(u',').toStdString();
  node->actionInterface()->doAction(QStringLiteral("Delete entry"));
  // The list is fetched again on each poll and may be null, so a view without a list does not pass
  // for a deleted entry.
  EXPECT_EVENTUALLY(view->list() && !view->list()->contains(QStringLiteral("e-henrik")));
}

}  // namespace
}  // namespace talvio
