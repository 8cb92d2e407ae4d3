/*
 * Drives the people screens through their widgets against a dev backend: starting a direct chat,
 * picking people, the blocked list and the report form. The tests build a screen as a child of the
 * fixture's window, press rows or call callbacks, and run the event loop until the expected state
 * shows. Results are then read from the widgets, from the providers in the container and from the
 * requests the server recorded. Answers arrive asynchronously, so a wait has to come before the
 * checks that depend on it.
 */
#include "shared/realtime/realtime_providers.h"
#include "shared/realtime/realtime_connection.h"
#include "shared/realtime/realtime_connection_manager.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_people_list_header.h"
#include "core/widgets/tl_people_picker.h"
#include "core/widgets/tl_person_row.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_text_field.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/blocking/presentation/blocked_users_screen.h"
#include "features/people/application/people_selection.h"
#include "features/chats/presentation/new_chat/new_chat_view.h"
#include "features/people/presentation/people_picker_view.h"
#include "features/reports/presentation/report_message_form.h"
#include "features/signed_in_screen_test.h"
#include "support/event_loop.h"

#include <QLineEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// The people screens over the app's own providers and the dev backend.
class PeopleScreensTest : public accounttest::SignedInScreenTest {
 protected:
  void SetUp() override {
    // A skip in the base set-up returns here as normal, so it has to be asked about before a
    // window is made.
    SignedInScreenTest::SetUp();
    if (IsSkipped()) return;
    newWindow(480, 800);
  }

  // As typed: the field hears of edits, not of programmatic changes.
  void type(const QString& text) {
    QLineEdit* editor = find<TlTextField>(QStringLiteral("newChat.search"))->editor();
    editor->setText(text);
    // QLineEdit::setText emits textChanged but not textEdited, so the edit signal is raised by
    // hand, after the new text is in place for whoever reads the editor.
    Q_EMIT editor->textEdited(text);
  }
};

TEST_F(PeopleScreensTest, NewChatFindsPeopleAndOpensTheDirectChatOnce) {
  // Collects the ids in a list rather than keeping the last one, so a chat opened twice would show
  // in the count.
  QStringList opened;
  auto* view = new NewChatView(
      *container,
      {.onChatOpened = [&](const QString& id) { opened.append(id); }, .onNewGroup = [] {}, .compact = false},
      window_.get());
  view->resize(window_->size());
  window_->show();

  // An empty query: the New group row, then the "People" header.
  ASSERT_TRUE(until([&] { return shown(QStringLiteral("newChat.list")); }));
  EXPECT_TRUE(shown(QStringLiteral("newChat.newGroup")));
  EXPECT_TRUE(shown(QStringLiteral("newChat.typeToFindHint")));

  // One letter: the hint over the people known here, and the count header; no panel.
  type(QStringLiteral("q"));
  // The list is shown for the empty query too. Waiting for the New group row to go as well keeps
  // the checks below from reading the old content.
  ASSERT_TRUE(until([&] {
    return !view->searchField()->text().isEmpty() && shown(QStringLiteral("newChat.list")) &&
           !shown(QStringLiteral("newChat.newGroup"));
  }));
  EXPECT_TRUE(shown(QStringLiteral("newChat.typeToFindHint")));
  EXPECT_FALSE(shown(QStringLiteral("newChat.noResults")));

  // With a longer query that finds somebody, the hint gives way to the results.
  type(QStringLiteral("grace"));
  ASSERT_TRUE(until([&] { return shown(QStringLiteral("newChat.row.user-grace")); }));
  EXPECT_FALSE(shown(QStringLiteral("newChat.typeToFindHint")));
  auto* grace = find<TlPersonRow>(QStringLiteral("newChat.row.user-grace"));
  ASSERT_TRUE(grace->accessiblePress());
  // A second tap while the chat is being opened does nothing.
  EXPECT_EQ(view->opening(), QStringLiteral("user-grace"));
  // The press has just started the opening: the view already names the person in opening(), and
  // the callback follows once the event loop has carried the backend's answer.
  ASSERT_TRUE(until([&] { return !opened.isEmpty(); }));
  EXPECT_EQ(opened.size(), 1);
  EXPECT_FALSE(view->error().has_value());
  // The server's own record is checked as well, because a doubled request could still end in a
  // single callback.
  EXPECT_EQ(server().requests(QStringLiteral("POST"), QStringLiteral("/api/v1/mobile/chats/private")).size(), 1u);

  // Somebody who can no longer use the app is named in the banner.
  type(QStringLiteral("henrik"));
  ASSERT_TRUE(until([&] { return shown(QStringLiteral("newChat.row.user-henrik")); }));
  find<TlPersonRow>(QStringLiteral("newChat.row.user-henrik"))->accessiblePress();
  ASSERT_TRUE(until([&] { return shown(QStringLiteral("newChat.error")); }));
  // The optional is dereferenced without a check of its own; the wait for the banner comes first
  // so that there is an error to read.
  EXPECT_EQ(*view->error(), QStringLiteral("Henrik Jensen can no longer use Talvio."));
  // Still the one chat from before: the refused one did not reach onChatOpened.
  EXPECT_EQ(opened.size(), 1);
}

TEST_F(PeopleScreensTest, NewChatKeepsItsListAndScrollWhenPresenceChanges) {
  // A window 200 high instead of 800, so that the three matches overflow it and the list has
  // something to scroll.
  window_->resize(480, 200);
  auto* view = new NewChatView(*container, {.onChatOpened = [](const QString&) {}, .onNewGroup = [] {}, .compact = false},
                               window_.get());
  view->resize(window_->size());
  window_->show();
  // Presence changes arrive over the realtime socket. It connects before the
  // list is scrolled: the connection's own notice going away would make the
  // list taller and move its end.
  const auto realtime = container->read(realtimeConnectionManagerProvider);
  waitForTask(realtime->start());  // a no-op where the screen's app started it
  ASSERT_TRUE(until([&] { return realtime->connection()->state() == RealtimeState::connected; }));
  // Anna Keller, Chiara Romano and Daniel Okafor: more than the window shows.
  type(QStringLiteral("an"));
  // Looks the row up afresh on each call, so the test does not depend on the row widget outliving
  // an update.
  auto chiara = [&] { return view->findChild<TlPersonRow*>(QStringLiteral("newChat.row.user-chiara")); };
  // Daniel's row is awaited along with Chiara's before scrolling, since a row added later would
  // move the list's end.
  ASSERT_TRUE(until([&] { return chiara() && view->findChild<TlPersonRow*>(QStringLiteral("newChat.row.user-daniel")); }));
  auto* list = view->findChild<TlVirtualList*>();
  ASSERT_NE(list, nullptr);
  list->setScrollOffset(list->verticalScrollBar()->maximum());
  const int scrolled = list->scrollOffset();
  // With an offset of 0 the last check would pass even for a list that jumps back to its top.
  ASSERT_GT(scrolled, 0);
  // She has to start offline, or the wait below would end before the change had arrived.
  ASSERT_FALSE(chiara()->config().online);

  // Changes the presence on the backend's side, so the news takes the realtime route to the row
  // instead of being set in the app.
  server().control("POST", "/control/presence", {{"userId", "user-chiara"}, {"isOnline", true}});
  ASSERT_TRUE(until([&] { return chiara() && chiara()->config().online; }));
  EXPECT_EQ(view->findChild<TlVirtualList*>(), list) << "the list was built again";
  EXPECT_EQ(list->scrollOffset(), scrolled);
}

TEST_F(PeopleScreensTest, ThePickerNeverChoosesLockedPeopleAndTogglesTheOthers) {
  // The scope is the key of the selection provider. Reading that provider with the same string
  // further down gives the selection this picker edits.
  const QString scope = QStringLiteral("addMembers:chat-design");
  auto* view =
      new PeoplePickerView(*container, {.scope = scope, .lockedIds = {QStringLiteral("user-anna")}}, window_.get());
  view->resize(window_->size());
  window_->show();
  // Phone digits that every colleague's number holds.
  ASSERT_TRUE(until([&] { return bool(view->picker()->params().onQueryChanged); }));
  // Calls the callback directly instead of typing. It is empty until the view has given the picker
  // its params, hence the wait before it.
  view->picker()->params().onQueryChanged(QStringLiteral("555"));
  ASSERT_TRUE(until([&] { return view->picker()->params().people.size() >= 2; }));
  // Reads the params anew on each call, because the view replaces them as the query changes. An id
  // that is not listed gives a default-made entry instead of a failure.
  auto entry = [&](const QString& id) {
    for (const TlPickerPerson& person : view->picker()->params().people) {
      if (person.id == id) return person;
    }
    return TlPickerPerson{};
  };
  EXPECT_TRUE(entry(QStringLiteral("user-anna")).alreadyMember);
  auto chosen = [&] { return container->read(peopleSelectionProvider(scope)).size(); };
  // Going straight to the callback means the lock has to hold in the toggle handling, not just in
  // how the row is drawn.
  view->picker()->params().onToggle(entry(QStringLiteral("user-anna")));
  EXPECT_EQ(chosen(), 0);
  // The first toggle puts an unlocked person in and the second takes them out, so chosen() goes
  // from 0 to 1 and back to 0.
  view->picker()->params().onToggle(entry(QStringLiteral("user-eva")));
  EXPECT_EQ(chosen(), 1);
  // The picker's own params must match the selection right after the toggle, with no wait in
  // between.
  ASSERT_EQ(view->picker()->params().picked.size(), 1u);
  view->picker()->params().onToggle(entry(QStringLiteral("user-eva")));
  EXPECT_EQ(chosen(), 0);
}

TEST_F(PeopleScreensTest, BlockedUsersListsThemAndUnblockingRemovesTheRowAtOnce) {
  // Blocks through the repository before the screen exists, so the row is there to be loaded when
  // it opens.
  auto blocking = container->read(blockRepositoryProvider)->block(QStringLiteral("user-chiara"));
  ASSERT_TRUE(waitForTask(std::move(blocking), 15s).ok());
  auto* screen = new BlockedUsersScreen(*container, {}, window_.get());
  screen->resize(window_->size());
  window_->show();
  ASSERT_TRUE(until([&] { return shown(QStringLiteral("blocked.row.user-chiara")); }));
  EXPECT_TRUE(shown(QStringLiteral("blocked.intro")));

  // Answering the DELETE 300 ms late makes the row's removal and the backend's reply two separate
  // moments.
  ScriptedAnswer slow;
  slow.method = QStringLiteral("DELETE");
  slow.path = QStringLiteral("/api/v1/mobile/users/user-chiara/block");
  slow.delayMs = 300;
  server().script(slow);
  find<TlButton>(QStringLiteral("blocked.unblock.user-chiara"))->accessiblePress();
  ASSERT_TRUE(until([&] { return shown(QStringLiteral("blocked.empty")); }));
  EXPECT_FALSE(shown(QStringLiteral("blocked.intro")));
  // Then lets the unblocking settle: the user no longer counts as blocked and no block action is
  // left pending.
  EXPECT_TRUE(until([&] {
    return !container->read(isBlockedProvider(QStringLiteral("user-chiara"))) &&
           container->read(blockActionsProvider).isEmpty();
  }));
}

TEST_F(PeopleScreensTest, TheReportFormOffersAlsoBlockOnlyForOtherPeople) {
  Message fromAnna;
  fromAnna.chatId = QStringLiteral("chat-anna");
  fromAnna.id = QStringLiteral("msg-001");
  fromAnna.senderId = QStringLiteral("user-anna");
  fromAnna.sentAt = QDateTime::currentDateTimeUtc();
  fromAnna.content = TextContent{QStringLiteral("Morning!")};
  auto* form = new ReportMessageForm(*container, fromAnna, true, window_.get());
  form->resize(window_->size());
  window_->show();
  // The sender's name follows the profile, which may arrive after the form shows.
  ASSERT_TRUE(until([&] {
    return shown(QStringLiteral("report.alsoBlock")) && form->senderName() == QStringLiteral("Anna Keller");
  }));

  find<TlTapTarget>(QStringLiteral("report.reason.spam"))->accessiblePress();
  EXPECT_EQ(form->state().reason, ReportReason::spam);
  find<TlTapTarget>(QStringLiteral("report.alsoBlock"))->accessiblePress();
  // The choice is kept as the person's id rather than as a flag, so the state itself says whom to
  // block.
  EXPECT_EQ(form->state().alsoBlock, QStringLiteral("user-anna"));

  Message own = fromAnna;
  own.id = QStringLiteral("msg-002");
  // The demo user is the one signed in, which makes this copy the reader's own message.
  own.senderId = QStringLiteral("user-demo");
  auto* ownForm = new ReportMessageForm(*container, own, true, window_.get());
  ownForm->show();
  // The condition never holds, so this just runs the event loop for 300 ms. Something that must
  // not appear cannot be waited for; this gives a late offer time to show up.
  processEventsUntil([] { return false; }, 300ms);
  EXPECT_FALSE(ownForm->alsoBlockOffered());
}

TEST_F(PeopleScreensTest, TheReportFormQuotesWhatTheMessageShows) {
  Message message;
  message.chatId = QStringLiteral("chat-anna");
  message.id = QStringLiteral("msg-001");
  message.senderId = QStringLiteral("user-anna");
  message.sentAt = QDateTime::currentDateTimeUtc();
  // Kinds without words of their own quote their preview, not an empty line.
  for (const auto& [content, quoted] : std::vector<std::pair<MessageContent, QString>>{
           {TextContent{QStringLiteral("Morning!")}, QStringLiteral("Morning!")},
           {StickerContent{QStringLiteral("p"), QStringLiteral("s"), QStringLiteral("u"), std::nullopt},
            QStringLiteral("Sticker")},
           {LocationContent{60.17, 24.94, std::nullopt}, QStringLiteral("Location")},
       }) {
    message.content = content;
    // Each form is deleted at the end of its pass. Deleting a QObject takes it off its parent's
    // list of children, so the window does not delete it a second time.
    auto form = std::make_unique<ReportMessageForm>(*container, message, true, window_.get());
    // Read right after construction, without a turn of the event loop: the quote has to come from
    // the message itself and not from anything loaded later.
    const auto* preview = form->findChild<TlText*>(QStringLiteral("report.quote.preview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text(), quoted);
  }
}

}  // namespace
}  // namespace talvio
