/*
 * Drives the group widgets against the dev backend and checks both what they show and what they
 * ask of the server. A test usually seeds data through server().control, builds a view as a child
 * of window_, shows the window and then polls with until, because provider results arrive through
 * the event loop. Widgets are found by object name, so those names are part of what is tested. The
 * shared container lets a test read or invalidate the same providers the widgets use, and the
 * router's location tells whether a press navigated.
 */
#include "core/router/app_route_table.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_person_row.h"
#include "core/widgets/tl_text_field.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/chats/application/chat_providers.h"
#include "features/groups/application/group_providers.h"
#include "features/groups/new_group/new_group_flow.h"
#include "features/groups/presentation/info/group_info_screen.h"
#include "features/groups/presentation/members/group_members_screen.h"
#include "core/widgets/snack_bar_messenger.h"
#include "features/groups/presentation/group_commands.h"
#include "features/groups/presentation/widgets/group_widgets.h"
#include "features/messages/application/chat_search.h"
#include "features/messages/other_client.h"
#include "l10n/app_localizations.h"
#include "shared/l10n/message_labels.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/application/conversation_state.h"
#include "features/conversation/presentation/chat_composer_view.h"
#include "features/conversation/presentation/chat_screen.h"
#include "features/conversation/presentation/message_thread_view.h"
#include "features/people/application/people_selection.h"
#include "features/signed_in_screen_test.h"
#include "support/event_loop.h"
#include "support/ui_kit.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

// The group screens over the app's own providers and the dev backend.
class GroupScreensTest : public accounttest::SignedInScreenTest {
 protected:
  // GTEST_SKIP in the base only leaves the base's own SetUp, so the skip has to be asked for again
  // here before a window is made.
  void SetUp() override {
    SignedInScreenTest::SetUp();
    if (IsSkipped()) return;
    newWindow(480, 800);
  }

  // The views in the window were handed references to the router and the container, so the window
  // goes first, then the router, and the base's own teardown comes last.
  void TearDown() override {
    window_.reset();
    router.reset();
    SignedInScreenTest::TearDown();
  }

  // Counts member rows by their name prefix, so the "newGroup.member." entries of the creation
  // form do not count. isVisibleTo ignores scrolling: a row that is merely scrolled out of view is
  // still counted.
  int rows() const {
    int count = 0;
    for (auto* row : window_->findChildren<TlPersonRow*>())
      count += row->objectName().startsWith("members.row.") && row->isVisibleTo(window_.get());
    return count;
  }

  static Person person(const QString& id, const QString& name) {
    Person p;
    p.id = id;
    p.name = name;
    return p;
  }

  // Every test starts on the chats route with a router of its own, which is why an unchanged
  // location can be compared with AppRoutes::chats.
  std::unique_ptr<AppRouter> router = std::make_unique<AppRouter>(
      appRouteTable([] { return false; }),
      [](const QString&, const RouterConfiguration*) { return std::optional<QString>(); }, AppRoutes::chats);
};

TEST_F(GroupScreensTest, ANewGroupIsCreatedOnceAndLandsInTheChatList) {
  // Declared before the subscription, so it is destroyed after it and the callback never writes to
  // a dead list.
  QList<Chat> listed;
  auto watching =
      container->read(chatRepositoryProvider)->watchChats().listen([&](const QList<Chat>& chats) { listed = chats; });
  // The people are picked in the provider before the form exists; the form takes them from the
  // same "newGroup" selection.
  auto selection = container->read(peopleSelectionProvider(QStringLiteral("newGroup")).notifier());
  selection->toggle(person("user-anna", "Anna Berg"));
  selection->toggle(person("user-bruno", "Bruno Costa"));

  QStringList created;
  auto* form = new NewGroupDetailsForm(
      *container, {.inDialog = false, .onCreated = [&](const QString& id) { created.append(id); }}, window_.get());
  form->resize(window_->size());
  window_->show();
  ASSERT_TRUE(until([&] { return rows() == 0 && find("newGroup.member.user-bruno"); }));
  EXPECT_TRUE(find("newGroup.member.me"));

  // A blank name asks for one and sends nothing.
  form->create();
  EXPECT_EQ(form->nameField()->errorText(), std::optional<QString>("Enter a name for the group."));

  form->nameField()->editor()->setText(QStringLiteral("  Book club "));
  form->create();
  // Called again before the event loop has run, while the first request is still under way. The
  // single POST counted below covers all three calls to create, the blank one included.
  form->create();
  ASSERT_TRUE(until([&] { return !created.isEmpty(); }));
  EXPECT_EQ(created.size(), 1);
  EXPECT_EQ(server().requests("POST", "/api/v1/mobile/chats/groups").size(), 1u);
  // The chat list is delivered separately from onCreated, so the new chat may turn up in it a
  // little later.
  EXPECT_TRUE(until([&] {
    return std::any_of(listed.begin(), listed.end(), [&](const Chat& chat) { return chat.id == created.first(); });
  }));
}

TEST_F(GroupScreensTest, InfoScreenShowsFiveMembersAndWhatTheRoleAllows) {
  // Lunch club: eight members, the demo user is an admin.
  auto* info = new GroupInfoView(*container, *router, {.chatId = QStringLiteral("chat-lunch")}, window_.get());
  info->resize(window_->size());
  window_->show();
  ASSERT_TRUE(until([&] { return rows() == 5 && shown("groupInfo.viewAllMembers"); }));
  EXPECT_EQ(find<TlButton>("groupInfo.viewAllMembers")->label(), std::optional<QString>("View all 8 members"));
  EXPECT_TRUE(shown("groupInfo.edit"));
  EXPECT_TRUE(shown("groupInfo.addMembers"));
  // Names and rows are looked up in the whole window. With the first view still there, its edit
  // button would be found and its five rows added to those of the second.
  delete info;

  // Release 2.4: five members, a plain member where only admins may add.
  auto* plain = new GroupInfoView(*container, *router, {.chatId = QStringLiteral("chat-release")}, window_.get());
  plain->resize(window_->size());
  // The window is already on screen, and Qt keeps a child added to a visible parent hidden until
  // it is shown itself.
  plain->show();
  ASSERT_TRUE(until([&] { return rows() == 5 && shown("groupInfo.leave"); }));
  // Five members fit in the five rows of the section, so there is nothing more to view.
  EXPECT_FALSE(find("groupInfo.viewAllMembers"));
  EXPECT_FALSE(find("groupInfo.edit"));
  EXPECT_FALSE(find("groupInfo.addMembers"));
  EXPECT_TRUE(shown("groupInfo.mute") && shown("groupInfo.search"));
}

TEST_F(GroupScreensTest, AWideWindowShowsTheGroupInfoBesideTheConversation) {
  window_->resize(1300, 900);
  auto* screen = new ChatScreen(*container, router.get(), QStringLiteral("chat-lunch"), window_.get());
  screen->resize(window_->size());
  window_->show();
  ASSERT_TRUE(until([&] { return container->read(chatThreadProvider(QStringLiteral("chat-lunch"))).loaded(); }));

  // The details button works once the chat itself is known.
  ASSERT_TRUE(until([&] {
    // openDetails toggles the pane, so it is only called while the pane is closed; calling it on
    // every poll would close the pane again.
    if (!container->read(detailsPaneProvider).open) screen->openDetails();
    return shown("groupInfo.pane.chat-lunch");
  }));
  // The pane lists four members where the info screen lists five, so the button for all members is
  // present here too.
  EXPECT_TRUE(until([&] { return rows() == 4; })) << rows();
  EXPECT_EQ(router->location(), AppRoutes::chats);
  // A member list that changes again draws its section anew, with nothing left of the last one.
  container->invalidate(chatMembersProvider(QStringLiteral("chat-lunch")));
  ASSERT_TRUE(until([&] { return rows() == 4; }));
  // The four old rows may satisfy the wait above at once. The condition here is never true, so
  // events run for the full 200 ms, giving the refetch and the removal of old widgets time to
  // finish before the button is counted.
  processEventsUntil([] { return false; }, 200ms);
  EXPECT_EQ(window_->findChildren<QWidget*>("groupInfo.viewAllMembers").size(), 1);

  // The details button closes it again.
  screen->openDetails();
  EXPECT_TRUE(until([&] { return !find("groupInfo.pane.chat-lunch"); }));

  // Without room for the pane the info is its own screen.
  window_->resize(800, 900);
  screen->resize(window_->size());
  screen->openDetails();
  EXPECT_TRUE(until([&] { return router->location() == AppRoutes::groupInfo(QStringLiteral("chat-lunch")); }));
  EXPECT_FALSE(find("groupInfo.pane.chat-lunch"));
}

TEST_F(GroupScreensTest, MembersListFiltersByName) {
  auto* body = new GroupMembersBody(*container, *router, QStringLiteral("chat-lunch"), true, {}, window_.get());
  body->resize(window_->size());
  window_->show();
  ASSERT_TRUE(until([&] { return find("members.row.user-grace") && find("members.row.user-demo"); }));
  EXPECT_TRUE(until([&] { return find("members.addMembers") != nullptr; }));
  body->search()->editor()->setText(QStringLiteral("GRA"));
  // QLineEdit emits textEdited only for typing, not for setText, so the signal is sent by hand.
  Q_EMIT body->search()->editor()->textEdited(QStringLiteral("GRA"));
  // Grace was listed before the search as well, so only the disappearance of Anna shows that the
  // filter has been applied.
  ASSERT_TRUE(until([&] { return !find("members.row.user-anna"); }));
  EXPECT_TRUE(find("members.row.user-grace"));
  // The entry has no person and the id "me" does not contain "yo", so the match has to come from
  // the English wording for oneself.
  EXPECT_EQ(GroupMembersBody::filtered(
                {GroupMemberView{GroupMember{"me", GroupRole::member, {}}, std::nullopt, std::nullopt, true}}, "yo",
                AppLocalizations::english())
                .size(),
            1);
}

TEST_F(GroupScreensTest, SharedTabsPageThroughTheChatsFiles) {
  auto* info = new GroupInfoView(*container, *router, {.chatId = QStringLiteral("chat-design")}, window_.get());
  info->resize(window_->size());
  window_->show();
  ASSERT_TRUE(until([&] { return shown("groupInfo.tab.files"); }));
  find<TlButton>("groupInfo.tab.files")->accessiblePress();
  ASSERT_TRUE(until([&] { return find("groupInfo.files") != nullptr; }));
  // The seeded chat has no files: the empty text, not an error.
  EXPECT_TRUE(until([&] { return find("groupInfo.files.state") && !find("groupInfo.shared.retry"); }));
}

TEST_F(GroupScreensTest, LargeGroupsNameEveryMember) {
  // The chat starts with four members, so 446 more make the 450 awaited below.
  server().control("POST", "/control/groups/members", {{"chatId", "chat-design"}, {"count", 446}});
  std::optional<QList<GroupMemberView>> views;
  auto watching = container->listen(groupMemberViewsProvider(QStringLiteral("chat-design")),
                                    [&](const AsyncValue<QList<GroupMemberView>>& next) {
                                      // A loading or failed value carries no list; the last
                                      // complete one is kept in that case.
                                      if (next.valueOrNull()) views = *next.valueOrNull();
                                    });
  // The size alone is not enough: the list may arrive before the people behind it, so each of the
  // 450 entries must also have its person.
  ASSERT_TRUE(until([&] {
    return views && views->size() == 450 && std::all_of(views->begin(), views->end(), [](const GroupMemberView& view) {
             return view.person.has_value();
           });
  }));
  EXPECT_EQ(views->last().person->name, "Member 449");
  EXPECT_EQ(std::count_if(views->begin(), views->end(), [](const GroupMemberView& view) { return view.isMe; }), 1);
}

TEST_F(GroupScreensTest, PaneShowsThreeSharedFilesAndTheDialogOpensOnThem) {
  // One file more than the pane shows: three rows in the pane and four in the dialog prove that
  // the pane cuts the list and the dialog does not.
  server().control("POST", "/control/messages", {{"chatId", "chat-lunch"}, {"count", 4}, {"type", "FILE"}});
  window_->resize(360, 900);
  auto* pane = makeGroupInfoPane(
      *container, *router, QStringLiteral("chat-lunch"), [] {}, window_.get());
  pane->resize(window_->size());
  window_->show();
  // Pane and dialog are children of the same window, so the prefix keeps their rows apart:
  // "groupInfo.pane.files.item." against "groupInfo.files.item.".
  auto fileRows = [&](const QString& prefix) {
    int count = 0;
    for (auto* row : window_->findChildren<TlListRow*>())
      count += row->objectName().startsWith(prefix) && row->isVisibleTo(window_.get());
    return count;
  };
  ASSERT_TRUE(until([&] { return fileRows("groupInfo.pane.files.item.") == 3 && shown("groupInfo.viewAll.files"); }));
  // No media and no voice messages: those sections leave no trace.
  EXPECT_FALSE(shown("groupInfo.pane.media"));
  EXPECT_FALSE(shown("groupInfo.pane.voice"));

  find<TlButton>("groupInfo.viewAll.files")->accessiblePress();
  ASSERT_TRUE(until([&] { return shown("groupInfo.sharedDialog.files") && fileRows("groupInfo.files.item.") == 4; }));
  find<TlButton>("groupInfo.tab.media")->accessiblePress();
  // Waiting for the files page to be gone makes the next step a real return to it; otherwise its
  // old rows could satisfy the last count.
  ASSERT_TRUE(until([&] { return shown("groupInfo.sharedDialog.media") && !find("groupInfo.sharedDialog.files"); }));
  find<TlButton>("groupInfo.tab.files")->accessiblePress();
  ASSERT_TRUE(until([&] { return fileRows("groupInfo.files.item.") == 4; }));

  // A tapped item closes the dialog and jumps the conversation beside the pane; the route stays.
  const QString before = router->location();
  TlListRow* first = nullptr;
  // Any visible file row will do, so the loop simply keeps the one it meets last.
  for (auto* row : window_->findChildren<TlListRow*>())
    if (row->objectName().startsWith("groupInfo.files.item.") && row->isVisibleTo(window_.get())) first = row;
  ASSERT_TRUE(first);
  first->accessiblePress();
  EXPECT_TRUE(until([&] { return !find("groupInfo.sharedDialog"); }));
  const auto jump = container->read(chatJumpProvider(QStringLiteral("chat-lunch")));
  ASSERT_TRUE(jump.has_value());
  EXPECT_TRUE(jump->id.startsWith("msg-chat-lunch-"));
  EXPECT_EQ(router->location(), before);
}

TEST_F(GroupScreensTest, ChatChangesUpdateThePaneInPlaceWithoutRefetchingOrScrolling) {
  server().control("POST", "/control/messages", {{"chatId", "chat-lunch"}, {"count", 4}, {"type", "FILE"}});
  // A low window makes the content overflow; the assertion on scrolled below would fail if
  // everything fitted, and a lost scroll position could then not be noticed.
  window_->resize(360, 500);
  auto* pane = makeGroupInfoPane(
      *container, *router, QStringLiteral("chat-lunch"), [] {}, window_.get());
  pane->resize(window_->size());
  window_->show();
  ASSERT_TRUE(until([&] { return shown("groupInfo.viewAll.files") && rows() == 4; }));
  auto* list = find<QAbstractScrollArea>("groupInfo.pane.list");
  ASSERT_TRUE(list);
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  const int scrolled = list->verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);
  // The count of media requests so far is the baseline; an equal count at the end means that
  // neither change fetched the shared items again.
  const std::size_t sharedAsked = server().requests("GET", "/api/v1/mobile/chats/chat-lunch/media").size();
  // A QPointer turns null when its widget is deleted, so it reveals a rebuilt section even if a
  // new button has taken the same name.
  QPointer<QWidget> filesSection = find("groupInfo.viewAll.files");
  // The body built for the loaded chat (an earlier one may have shown it loading).
  const int builds = pane->bodyBuilds();

  // A new message, then a mute from another device.
  messagestest::OtherClient anna(server(), QStringLiteral("user-anna"));
  anna.send(QStringLiteral("chat-lunch"), QStringLiteral("Pizza instead?"));
  // Waits until the open chat's provider holds the new message, so the checks below run after the
  // change has reached the app.
  ASSERT_TRUE(until([&] {
    const auto chat = container->read(openChatProvider(QStringLiteral("chat-lunch"))).valueOrNull();
    return chat && *chat && (*chat)->lastMessage && messagePreviewText((*chat)->lastMessage->content,
                                                                       AppLocalizations::english()) == "Pizza instead?";
  }));
  // Signed in as the demo user too, so the mute reaches this app as a change made elsewhere and
  // not as a press on its own tile.
  messagestest::OtherClient myPhone(server(), QStringLiteral("user-demo"));
  ASSERT_LT(myPhone.call("PATCH", "/api/v1/mobile/chats/chat-lunch/settings", {{"muteForever", true}}).status, 300);
  // The label turning to "Unmute" proves that the pane did take in the change; without this the
  // equal build count could just mean that nothing had arrived.
  ASSERT_TRUE(until([&] { return shown("groupInfo.mute") && find<TlActionTileView>("groupInfo.mute")->label() == "Unmute"; }));

  EXPECT_EQ(pane->bodyBuilds(), builds);
  EXPECT_TRUE(filesSection) << "the shared files section was built again";
  EXPECT_EQ(list, find<QAbstractScrollArea>("groupInfo.pane.list"));
  EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(server().requests("GET", "/api/v1/mobile/chats/chat-lunch/media").size(), sharedAsked);
}

TEST_F(GroupScreensTest, TheSearchTileOpensTheChatsOwnSearch) {
  auto* info = new GroupInfoView(*container, *router, {.chatId = QStringLiteral("chat-lunch")}, window_.get());
  info->resize(window_->size());
  window_->show();
  ASSERT_TRUE(until([&] { return shown("groupInfo.search"); }));
  find<TlActionTileView>("groupInfo.search")->accessiblePress();
  // Checked without polling: opening the search and changing the route must both be done by the
  // time the press returns.
  EXPECT_TRUE(container->read(chatSearchProvider(QStringLiteral("chat-lunch"))).isOpen);
  EXPECT_EQ(router->location(), AppRoutes::chat(QStringLiteral("chat-lunch")));
}

TEST(GroupNotes, ANewNoteReplacesTheOneOnScreen) {
  // A plain TEST has no fixture to prepare the widgets' surroundings, so that is done before the
  // first QWidget is made.
  ensureUiKit();
  QWidget host;
  // Declared after the host, so it is destroyed while the host still exists.
  SnackBarMessenger messenger(&host);
  host.show();
  showGroupNote(&host, QStringLiteral("Member removed."));
  ASSERT_NE(messenger.current(), nullptr);
  // The second note comes with no events run in between, so it must take the first one's place at
  // once and not queue behind it.
  showGroupNote(&host, QStringLiteral("Change not saved."));
  ASSERT_NE(messenger.current(), nullptr);
  EXPECT_EQ(messenger.current()->notice().message, "Change not saved.");
}

TEST_F(GroupScreensTest, NarrowWindowsOfferAMembersActionsAsASheet) {
  // Lunch club at phone width: the demo user is an admin, Bruno a plain member.
  auto* info = new GroupInfoView(*container, *router, {.chatId = QStringLiteral("chat-lunch")}, window_.get());
  info->resize(window_->size());
  window_->show();
  ASSERT_TRUE(until([&] { return shown("members.row.user-bruno"); }));
  // At 480 wide a press on the row opens the actions as a sheet.
  find<TlPersonRow>("members.row.user-bruno")->accessiblePress();
  ASSERT_TRUE(until([&] { return shown("memberActions.sheet"); }));
  for (const char* key :
       {"memberActions.viewProfile", "memberActions.sendMessage", "memberActions.makeAdmin", "memberActions.remove"}) {
    EXPECT_TRUE(shown(QString::fromLatin1(key))) << key;
  }
  // Bruno is a plain member, so there is no admin role to take away; the sheet offers making him
  // one instead.
  EXPECT_FALSE(find("memberActions.removeAdmin"));

  find<TlListRow>("memberActions.viewProfile")->accessiblePress();
  // The sheet has to close by itself when an action is chosen, or it would stay above the profile.
  EXPECT_TRUE(until([&] { return !find("memberActions.sheet"); }));
  EXPECT_TRUE(
      until([&] { return router->configuration().topLocation() == AppRoutes::person("user-bruno", "chat-lunch"); }));
}

}  // namespace
}  // namespace talvio
