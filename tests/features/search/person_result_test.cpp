// A person among the global search results: tapping opens the direct chat once,
// and a person who cannot be reached or a chat that does not open is said.

#include "shared/realtime/realtime_providers.h"
#include "shared/realtime/realtime_connection.h"
#include "shared/realtime/realtime_connection_manager.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_person_row.h"
#include "features/search/presentation/search_result_rows.h"
#include "features/signed_in_screen_test.h"
#include "support/eventually.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Shows one person row in a window of its own, and records what it does: the routes it opens, the
// note it raises and the requests it sends.
class PersonResultTest : public accounttest::SignedInScreenTest {
 protected:
  PersonResult* show(const QString& id, const QString& name, bool online = false, bool followPresence = false) {
    // Each call replaces the previous window, and with it the earlier row and messenger, so a test
    // that loops starts every case without an old note.
    QWidget* window = newWindow(420, 300);
    notes_ = new SnackBarMessenger(window);
    SearchNavigation navigation;
    navigation.container = container.get();
    // Routes are recorded instead of followed, so a test can count them and see that none was
    // opened.
    navigation.go = [this](const QString& route) { routes_.append(route); };
    Person person;
    person.id = id;
    person.name = name;
    person.jobTitle = QStringLiteral("Support lead");
    auto* result = new PersonResult(navigation, person, QStringLiteral("far"), online, window, followPresence);
    result->setGeometry(0, 0, 420, 72);
    window->show();
    return result;
  }

  // Empty when no note is showing, which lets the tests wait on the text directly.
  QString note() const {
    auto* current = notes_ ? notes_->current() : nullptr;
    return current ? current->notice().message : QString();
  }

  // Counts since the server began recording for this test, so a loop has to compare with an
  // earlier count.
  std::size_t asked() { return server().requests("POST", QStringLiteral("/api/v1/mobile/chats/private")).size(); }

  SnackBarMessenger* notes_ = nullptr;
  QStringList routes_;
};

TEST_F(PersonResultTest, ADoubleTapOpensTheDirectChatOnce) {
  PersonResult* result = show(QStringLiteral("user-farid"), QStringLiteral("Farid Haddad"), true);
  EXPECT_EQ(result->row()->config().subtitle, QStringLiteral("Support lead · online"));
  QTest::mouseClick(result->row(), Qt::LeftButton);
  // Follows at once, with no wait for the first answer, so the row itself has to ignore it: one
  // route and one request result.
  QTest::mouseClick(result->row(), Qt::LeftButton);
  ASSERT_EVENTUALLY_EQ(routes_.size(), 1);
  EXPECT_TRUE(routes_.first().startsWith(QStringLiteral("/chats/"))) << routes_.first().toStdString();
  EXPECT_EQ(asked(), 1u);
  // The opening state ends with the answer, not only on failure.
  EXPECT_FALSE(result->opening());
}

TEST_F(PersonResultTest, FailuresAreSaidAndTheRowStaysUsable) {
  struct Case {
    const char* what;
    QString id;
    QString name;
    std::optional<int> scriptedStatus;
    QString note;
  };
  // The first two cases have no scripted status: the backend itself turns these ids down, and both
  // read as a person who has left. Only the third is forced, with a 500 that gives the general
  // note.
  const std::vector<Case> cases = {
      {"a deactivated account", QStringLiteral("user-henrik"), QStringLiteral("Henrik Jensen"), std::nullopt,
       QStringLiteral("Henrik Jensen can no longer use Talvio.")},
      {"an unknown person", QStringLiteral("user-nobody"), QStringLiteral("Nobody Here"), std::nullopt,
       QStringLiteral("Nobody Here can no longer use Talvio.")},
      {"a server failure", QStringLiteral("user-farid"), QStringLiteral("Farid Haddad"), 500,
       QStringLiteral("The chat could not be opened. Check your connection and try again.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    routes_.clear();
    if (c.scriptedStatus) {
      server().script(ScriptedAnswer{QStringLiteral("POST"), QStringLiteral("/api/v1/mobile/chats/private"),
                                     *c.scriptedStatus, nlohmann::json{{"statusCode", *c.scriptedStatus}}});
    }
    PersonResult* result = show(c.id, c.name);
    // Taken before the first tap, because requests of earlier cases are still in the count.
    const std::size_t before = asked();
    result->open();
    ASSERT_EVENTUALLY_EQ(note(), c.note);
    EXPECT_TRUE(routes_.isEmpty());
    EXPECT_FALSE(result->opening());
    // Usable again: a second tap asks once more.
    result->open();
    // One request for each of the two taps, so the failed first one did not leave the row blocked.
    ASSERT_EVENTUALLY_EQ(asked(), before + 2);
  }
}

TEST_F(PersonResultTest, ARowOfThePeopleFilterFollowsPresence) {
  // Starts offline but following presence, so the change below can only come from the socket.
  PersonResult* result = show(QStringLiteral("user-farid"), QStringLiteral("Farid Haddad"), false, true);
  EXPECT_FALSE(result->row()->config().online);
  // Presence changes arrive over the realtime socket.
  const auto realtime = container->read(realtimeConnectionManagerProvider);
  waitForTask(realtime->start());  // a no-op where the screen's app started it
  // The connection has to be up before the change is sent, or there may be nobody to receive the
  // event.
  ASSERT_EVENTUALLY(realtime->connection()->state() == RealtimeState::connected);
  server().control("POST", "/control/presence", {{"userId", "user-farid"}, {"isOnline", true}});
  ASSERT_EVENTUALLY(result->row()->config().online);
  EXPECT_EQ(result->row()->config().subtitle, QStringLiteral("Support lead · online"));
  // Going back offline shows that the row keeps following after its first update.
  server().control("POST", "/control/presence", {{"userId", "user-farid"}, {"isOnline", false}});
  EXPECT_EVENTUALLY(!result->row()->config().online);
}

}  // namespace
}  // namespace talvio
