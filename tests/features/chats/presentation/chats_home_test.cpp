// The chats home after the demo sign-in: the app's container over the dev
// backend, real widgets offscreen.

#include "core/widgets/tl_chat_list_item.h"
#include "core/widgets/tl_context_menu.h"
#include "core/di/api_providers.h"
#include "core/network/api_client.h"
#include "shared/realtime/realtime_providers.h"
#include "shared/realtime/realtime_connection_manager.h"
#include "core/utils/wait_for.h"
#include "features/chats/application/chat_list_providers.h"
#include "features/chats/presentation/chat_list/chat_list_body.h"
#include "features/chats/presentation/chat_list/chat_list_row.h"
#include "features/chats/presentation/chat_list/chat_list_search_field.h"
#include "features/chats/presentation/chats_home_screen.h"
#include "features/people/data/presence/presence_hub.h"
#include "features/signed_in_screen_test.h"
#include "support/ui_kit.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class ChatsHomeTest : public accounttest::SignedInScreenTest {
 protected:
  void SetUp() override {
    ChatListSwipeable::setReduceMotion(true);
    SignedInScreenTest::SetUp();
  }

  void TearDown() override {
    window_.reset();
    ChatListSwipeable::setReduceMotion(false);
    SignedInScreenTest::TearDown();
  }

  void open(int width = 480) {
    home_ = new ChatsHomeScreen(
        *container, [this](const QString& location) { navigated_.append(location); }, newWindow(width, 900));
    home_->resize(window_->size());
    window_->show();
  }

  ChatListRow* row(const QString& id) const { return find<ChatListRow>(ChatListBody::rowKeyOf(id)); }
  ChatListBody* body() const { return window_->findChild<ChatListBody*>(); }
  bool rowReady(const QString& id) {
    return until([&] { return row(id) && row(id)->item(); });
  }

  ChatsHomeScreen* home_ = nullptr;
  QStringList navigated_;
};

TEST_F(ChatsHomeTest, ShowsTheSeededChatsPinnedFirstAndOpensOne) {
  open();
  ASSERT_TRUE(rowReady(QStringLiteral("chat-anna")));
  EXPECT_EQ(body()->listLayout().rowIds.front(), "chat-design");
  EXPECT_EQ(body()->listLayout().rowIds.size(), 8);
  EXPECT_TRUE(row(QStringLiteral("chat-design"))->item()->config().pinned);
  EXPECT_TRUE(row(QStringLiteral("chat-lunch"))->item()->config().muted);
  EXPECT_EQ(row(QStringLiteral("chat-anna"))->item()->config().unreadCount, 2);
  EXPECT_EQ(row(QStringLiteral("chat-design"))->item()->config().preview,
            QStringLiteral("Daniel: @Alex can you present the chat list changes?"));

  TlChatListItem* anna = row(QStringLiteral("chat-anna"))->item();
  QTest::mouseClick(anna, Qt::LeftButton, {}, anna->rect().center());
  EXPECT_EQ(navigated_, QStringList{QStringLiteral("/chats/chat-anna")});
}

TEST_F(ChatsHomeTest, TheKeyboardMenuRunsACommand) {
  open();
  ASSERT_TRUE(rowReady(QStringLiteral("chat-bruno")));
  ChatListRow* bruno = row(QStringLiteral("chat-bruno"));
  // Nothing unread and no mark-unread on this backend: pin and mute only.
  EXPECT_EQ(bruno->commands(), (QList<ChatRowCommand>{ChatRowCommand::pin, ChatRowCommand::mute}));
  bruno->setFocus();
  QTest::keyClick(bruno, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_TRUE(until([&] { return find(QStringLiteral("chatList.menu.pin")) != nullptr; }));
  EXPECT_EQ(find(QStringLiteral("chatList.menu.read")), nullptr);
  auto* pin = find(QStringLiteral("chatList.menu.pin"));
  QTest::keyClick(pin, Qt::Key_Return);
  // Pinned chats come first.
  ASSERT_TRUE(until([&] { return body()->listLayout().rowIds.indexOf(QStringLiteral("chat-bruno")) == 1; }));
}

TEST_F(ChatsHomeTest, OneSwipedRowAtATime) {
  open();
  ASSERT_TRUE(rowReady(QStringLiteral("chat-eva")));
  ChatListSwipeable* anna = row(QStringLiteral("chat-anna"))->swipe();
  ChatListSwipeable* eva = row(QStringLiteral("chat-eva"))->swipe();
  // Rows take their width from the list's layout, which may still be settling.
  ASSERT_TRUE(until([&] { return anna->panelWidth() == 3 * ChatListSwipeable::actionWidth; })) << anna->panelWidth();

  struct Case {
    double revealed;
    double velocity;
    double position;
  };
  for (const Case& c : {Case{0.41, 0, 1}, Case{0.39, 0, 0}, Case{0.05, -401, 1}}) {
    anna->close();
    anna->onDragStart();
    anna->onDragUpdate(-c.revealed * anna->panelWidth());
    anna->onDragEnd(c.velocity);
    EXPECT_EQ(anna->position(), c.position) << c.revealed;
  }
  ASSERT_EQ(body()->holder()->value(), QStringLiteral("chat-anna"));
  ASSERT_NE(find(QStringLiteral("chatList.swipe.pin.chat-anna")), nullptr);

  eva->open();
  EXPECT_EQ(anna->position(), 0);
  EXPECT_EQ(eva->position(), 1);
  // A tap on the open row's content closes it and opens nothing.
  const QPoint inside(20, eva->height() / 2);
  QWidget* hit = eva->childAt(inside);
  ASSERT_NE(hit, nullptr);
  QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(eva, inside));
  EXPECT_EQ(eva->position(), 0);
  EXPECT_TRUE(navigated_.isEmpty());

  eva->open();
  body()->list()->verticalScrollBar()->setValue(body()->list()->verticalScrollBar()->maximum());
  if (body()->list()->verticalScrollBar()->maximum() > 0) {
    EXPECT_FALSE(body()->holder()->value().has_value());
  }
}

TEST_F(ChatsHomeTest, SearchModeFollowsTheTrimmedQueryAndWideWindowsShowNoChatSelected) {
  open();
  ASSERT_TRUE(rowReady(QStringLiteral("chat-anna")));
  auto* search = window_->findChild<ChatListSearchField*>();
  ASSERT_NE(search, nullptr);
  QTest::keyClicks(search->field()->editor(), QStringLiteral("  "));
  EXPECT_FALSE(home_->searchMode());
  EXPECT_EQ(container->read(chatListQueryProvider), "  ");
  QTest::keyClicks(search->field()->editor(), QStringLiteral("ann"));
  ASSERT_TRUE(until([&] { return find(QStringLiteral("search.back")) != nullptr; }));
  ASSERT_TRUE(until([&] { return body() && body()->listLayout().rowIds == QStringList{QStringLiteral("chat-anna")}; }));
  home_->endSearch();
  ASSERT_TRUE(until([&] { return !home_->searchMode() && find(QStringLiteral("search.back")) == nullptr; }));
  EXPECT_EQ(container->read(chatListQueryProvider), "");

  window_->resize(900, 900);
  home_->resize(window_->size());
  ASSERT_TRUE(until([&] { return find(QStringLiteral("desktop.noChatSelected")) != nullptr; }));
}

// A first sign-in to 10,000 chats, over a link on which the last page of the
// list is held back, with one pinned chat far down the server's order (which
// is by activity only). As the user sees it: the list never says "No chats yet"
// while it loads, the pinned chat is at the top before the last page comes,
// and the list and every person are asked for once (a person again only when
// presence refreshes, after its interval).
class ChatsHomeFirstLoadTest : public ChatsHomeTest {
 protected:
  // With the demo account's own 8 chats, the 100 pages of 100 a poll reads at most.
  static constexpr int kPeers = 9'992;
  static constexpr int kAll = kPeers + 8;

  void firstLoad(int serverPageSize) {
    const QString list = QStringLiteral("/api/v1/mobile/chats");
    server().control("POST", "/control/chats/direct-many",
                     {{"userId", "user-demo"}, {"count", kPeers}, {"unread", 1}, {"pinned", {7'000}}});
    server().control("POST", "/control/chats/page-size", {{"size", serverPageSize}});
    const int pageSize = serverPageSize > 0 ? serverPageSize : 100;
    const int pages = (kAll + pageSize - 1) / pageSize;
    if (pages > 1)
      server().control("POST", "/control/script",
                       {{"method", "GET"}, {"path", list.toStdString()}, {"times", pages - 1}});
    // The last page waits until the test has looked.
    server().control("POST", "/control/script", {{"method", "GET"}, {"path", list.toStdString()}, {"hold", true}});
    server().control("POST", "/control/requests/clear");
    // Live updates run, as in the signed-in app: the list is then polled once a minute.
    waitForTask(container->read(realtimeConnectionManagerProvider)->start());
    // The held page waits for the test, which on a busy machine can be longer
    // than an answer may keep a user waiting: a timed-out page would start
    // the list again and ask for everything twice.
    container->read(apiClientProvider)
        ->setTimeouts({.connect = std::chrono::seconds(10),
                       .send = std::chrono::seconds(20),
                       .receive = std::chrono::minutes(10),
                       .total = std::chrono::minutes(10)});

    bool emptyShown = false;
    QTimer watching;
    watching.setInterval(5);
    QObject::connect(&watching, &QTimer::timeout, [&] {
      if (shown(QStringLiteral("chatList.empty"))) emptyShown = true;
    });
    watching.start();
    open();
    const auto rows = [&] { return body() ? body()->listLayout().rowIds : QStringList(); };
    // The demo's own pinned group, then the pinned peer: both ahead of every other chat.
    const QStringList pinned{QStringLiteral("chat-design"), QStringLiteral("chat-peer-7000")};
    // 100 pages of rows in a debug build on a busy machine (CI runs every suite at
    // once): waits far longer than a screen's.
    const auto loaded = [](const std::function<bool()>& done) {
      return processEventsUntil(done, std::chrono::seconds(180));
    };
    ASSERT_TRUE(loaded([&] { return rows().mid(0, 2) == pinned; }))
        << rows().mid(0, 3).join(u',').toStdString() << " of " << rows().size();
    EXPECT_LT(rows().size(), kAll);
    server().control("POST", "/control/scripts/release");
    ASSERT_TRUE(loaded([&] { return rows().size() == kAll; })) << rows().size();
    watching.stop();
    EXPECT_FALSE(emptyShown) << "\"No chats yet\" showed while the list loaded";
    EXPECT_EQ(rows().mid(0, 2), pinned);

    // One poll of the list, and each person asked for once.
    int firstPages = 0;
    for (const auto& request : server().requests(QStringLiteral("GET"), list)) {
      if (!request["query"].contains("cursor")) ++firstPages;
    }
    EXPECT_EQ(firstPages, 1);
    // Presence asks for every watched person again once its interval has
    // passed since its first round (top-ups since included): on a busy machine
    // the load outlasts it, and what is asked from then on is a refresh. The
    // margin covers timers that fire a little early.
    const auto users = server().requests(QStringLiteral("GET"), QStringLiteral("/api/v1/mobile/users"));
    const auto atOf = [](const nlohmann::json& request) {
      return QDateTime::fromString(QString::fromStdString(request.value("at", std::string())), Qt::ISODateWithMs);
    };
    ASSERT_FALSE(users.empty());
    const QDateTime refreshesFrom = atOf(users.front()).addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(PresenceHub::interval * 9 / 10).count());
    QSet<QString> asked;
    QStringList twice;
    for (const auto& request : users) {
      const QDateTime at = atOf(request);
      ASSERT_TRUE(at.isValid()) << request.dump();
      const QString ids = QString::fromStdString(request["query"].value("ids", std::string()));
      for (const QString& id : ids.split(u',', Qt::SkipEmptyParts)) {
        if (asked.contains(id) && at < refreshesFrom) twice.append(id);
        asked.insert(id);
      }
    }
    EXPECT_TRUE(asked.contains(QStringLiteral("peer-7000")));
    EXPECT_TRUE(twice.isEmpty()) << twice.size() << " people asked for more than once before presence refreshed, "
                                 << twice.mid(0, 3).join(u',').toStdString();
  }
};

TEST_F(ChatsHomeFirstLoadTest, PageByPage) { firstLoad(0); }

TEST_F(ChatsHomeFirstLoadTest, InOneLargePage) { firstLoad(kPeers); }

TEST(ChatListSwipeableTest, DragsDoNothingWhileThePanelHasNoWidth) {
  ensureUiKit();
  auto holder = std::make_shared<OpenRowHolder>(std::nullopt);
  ChatListSwipeable swipe(QStringLiteral("c"), new QWidget, holder);
  swipe.resize(360, 72);
  swipe.setActions({});
  ASSERT_EQ(swipe.panelWidth(), 0);
  swipe.onDragUpdate(-100);
  swipe.onDragEnd(-1000);
  EXPECT_EQ(swipe.position(), 0);
  EXPECT_FALSE(holder->value().has_value());
}

// The actions are built when the row is first revealed: what shows is always
// the latest set, and it lies under the content that slides off it.
TEST(ChatListSwipeableTest, RevealedActionsFollowTheLatestSetUnderTheContent) {
  ensureUiKit();
  ChatListSwipeable::setReduceMotion(true);
  const auto restore = qScopeGuard([] { ChatListSwipeable::setReduceMotion(false); });
  auto holder = std::make_shared<OpenRowHolder>(std::nullopt);
  QWidget window;
  auto* content = new QWidget;
  auto* swipe = new ChatListSwipeable(QStringLiteral("c"), content, holder, &window);
  swipe->resize(360, 72);
  window.show();
  const auto actions = [](std::initializer_list<const char*> keys) {
    std::vector<ChatSwipeAction> list;
    for (const char* key : keys) list.push_back(ChatSwipeAction{QString::fromLatin1(key), QStringLiteral("pin"), QString::fromLatin1(key)});
    return list;
  };
  const auto shown = [&] {
    QStringList keys;
    for (auto* button : swipe->findChildren<ChatSwipeActionButton*>()) {
      if (button->isVisibleTo(&window)) keys << button->action().key;
    }
    return keys;
  };
  // Buttons added to a shown panel show on a later turn of the event loop.
  const auto shows = [&](const QStringList& keys) { return processEventsUntil([&] { return shown() == keys; }); };

  swipe->setActions(actions({"pin", "mute"}));
  EXPECT_TRUE(swipe->findChildren<ChatSwipeActionButton*>().isEmpty());
  swipe->open();
  EXPECT_TRUE(shows({QStringLiteral("pin"), QStringLiteral("mute")})) << shown().join(u',').toStdString();
  swipe->setActions(actions({"unpin"}));
  EXPECT_TRUE(shows({QStringLiteral("unpin")})) << shown().join(u',').toStdString();
  swipe->close();
  EXPECT_TRUE(shows({})) << shown().join(u',').toStdString();
  swipe->setActions(actions({"pin", "read"}));
  swipe->onDragStart();
  swipe->onDragUpdate(-swipe->panelWidth() / 4.0);
  EXPECT_TRUE(shows({QStringLiteral("pin"), QStringLiteral("read")})) << shown().join(u',').toStdString();
  // Where the content still covers the panel, the content is what is hit.
  const QPoint covered(content->geometry().right() - 2, swipe->height() / 2);
  EXPECT_EQ(swipe->childAt(covered), content);
}

}  // namespace
}  // namespace talvio
