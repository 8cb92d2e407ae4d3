// What the chat list paints: each row's title and preview drawn inside the
// row, whatever the last message holds, narrow and wide; no loading view left
// in sight under the list; a call's log line as soon as the call ends.

#include "shared/realtime/realtime_providers.h"
#include "core/network/foreground_signal.h"
#include "core/sync/sync_providers.h"
#include "core/widgets/tl_chat_list_item.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/chats/presentation/chat_list/chat_list_body.h"
#include "features/chats/presentation/chat_list/chat_list_row.h"
#include "features/chats/presentation/chat_list/chat_list_skeleton.h"
#include "features/chats/presentation/chats_home_screen.h"
#include "features/chats/presentation/widgets/chat_list_area.h"
#include "features/signed_in_screen_test.h"
#include "support/eventually.h"
#include "shared/l10n/message_labels.h"
#include "support/painted_rows.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class PaintedChatListTest : public accounttest::SignedInScreenTest {
 protected:
  void send(const QString& chatId, const QString& senderId, const QString& text) {
    server().control("POST", QStringLiteral("/control/messages/send"),
                     {{"chatId", chatId.toStdString()}, {"senderId", senderId.toStdString()}, {"text", text.toStdString()}});
  }

  // Every chat row: as tall as the list keeps for it, its item whole inside
  // it, the title and the preview drawn where the item lays them out.
  ::testing::AssertionResult everyRowPaintedWhole(TlVirtualList& list) {
    if (list.count() == 0) return ::testing::AssertionFailure() << "no chats listed";
    for (const QString& key : list.keys()) {
      list.scrollToKey(key);
      auto* row = qobject_cast<ChatListRow*>(list.row(key));
      if (!row || !row->item()) return ::testing::AssertionFailure() << key.toStdString() << " is not built";
      if (row->height() != list.rowRect(key).height()) {
        return ::testing::AssertionFailure() << key.toStdString() << " is " << row->height()
                                             << " high, the list keeps " << list.rowRect(key).height();
      }
      TlChatListItem& item = *row->item();
      if (auto whole = shownWhole(item, *row); !whole) return whole;
      const QImage image = paintedImage(item);
      const TlChatListItem::Geometry parts = item.partsGeometry();
      for (const QRectF& part : {parts.title, parts.preview}) {
        if (part.isEmpty()) continue;
        if (!item.rect().contains(part.toAlignedRect())) {
          return ::testing::AssertionFailure() << key.toStdString() << ": a text line lies outside the row";
        }
      }
      if (auto title = inkIn(image, parts.title.toAlignedRect()); !title) {
        return ::testing::AssertionFailure() << key.toStdString() << "'s title: " << title.message();
      }
      if (!item.config().preview.isEmpty()) {
        if (auto preview = inkIn(image, parts.preview.toAlignedRect()); !preview) {
          return ::testing::AssertionFailure() << key.toStdString() << "'s preview: " << preview.message();
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(PaintedChatListTest, RowsDrawTheirTitleAndPreviewWhateverTheLastMessageHolds) {
  send(QStringLiteral("chat-anna"), QStringLiteral("user-anna"),
       QStringLiteral("This is an ordinary paragraph of a longer message that wraps over several lines in the "
                      "bubble.\nIt has a second line, and a third one after it."));
  send(QStringLiteral("chat-bruno"), QStringLiteral("user-bruno"),
       QStringLiteral("\u0645\u0631\u062d\u0628\u0627\u060c \u0647\u0630\u0647 \u0631\u0633\u0627\u0644\u0629 "
                      "\u0637\u0648\u064a\u0644\u0629 \u062a\u0645\u062a\u062f \u0639\u0644\u0649 "
                      "\u0639\u062f\u0629 \u0623\u0633\u0637\u0631"));
  send(QStringLiteral("chat-chiara"), QStringLiteral("user-chiara"),
       QStringLiteral("\U0001F389\U0001F389 \U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F44D\U0001F3FD done"));
  // The chats home of a narrow window, and the list beside a chat in a wide one.
  for (const bool twoPane : {false, true}) {
    SCOPED_TRACE(twoPane);
    QWidget* shown = twoPane ? static_cast<QWidget*>(new ChatListArea(*container, true, std::nullopt,
                                                                      [](const QString&) {}, {}, newWindow(1200, 900)))
                             : new ChatsHomeScreen(*container, [](const QString&) {}, newWindow(420, 900));
    shown->resize(twoPane ? 360 : 420, 900);
    window_->show();
    TlVirtualList* list = nullptr;
    ASSERT_TRUE(until([&] {
      list = find<TlVirtualList>(QStringLiteral("chatList.list"));
      auto* anna = find<ChatListRow>(ChatListBody::rowKeyOf(QStringLiteral("chat-anna")));
      return list && anna && anna->item() && anna->item()->config().preview.contains(QStringLiteral("ordinary"));
    }));
    EXPECT_EVENTUALLY(everyRowPaintedWhole(*list));
  }
}

TEST_F(PaintedChatListTest, TheLoadingViewIsOutOfSightOnceTheListTakesItsPlace) {
  // Looks at the loading view as the list joins the body, and counts rows painted.
  struct Watch final : QObject {
    int loadingInSight = 0;
    int listsJoined = 0;
    int rowsPainted = 0;
    int rowsPrepared = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint && qobject_cast<TlChatListItem*>(watched)) {
        // The loading view paints one row out of sight, to load its fonts: not a row of the list.
        ++(qobject_cast<ChatListSkeleton*>(watched->parent()) ? rowsPrepared : rowsPainted);
      }
      if (event->type() != QEvent::ChildAdded) return false;
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child->objectName() != QLatin1String("chatList.list")) return false;
      ++listsJoined;
      auto* loading = watched->findChild<QWidget*>(QStringLiteral("chatList.loading"), Qt::FindDirectChildrenOnly);
      if (loading && loading->isVisible()) ++loadingInSight;
      return false;
    }
  } watch;
  qApp->installEventFilter(&watch);
  auto* home = new ChatsHomeScreen(*container, [](const QString&) {}, newWindow(420, 900));
  home->resize(420, 900);
  window_->show();
  const bool painted = until([&] { return watch.rowsPainted > 0; });
  qApp->removeEventFilter(&watch);
  ASSERT_TRUE(painted);
  EXPECT_GE(watch.listsJoined, 1);
  EXPECT_EQ(watch.loadingInSight, 0);
  EXPECT_LE(watch.rowsPrepared, 1);
}

TEST_F(PaintedChatListTest, ACallThatEndsShowsItsLogInTheRowWithoutOpeningTheChat) {
  // As the app runs while signed in: the realtime connection is up.
  auto syncing = container->listen(backgroundSyncProvider, [](const std::monostate&) {}, true);
  auto* home = new ChatsHomeScreen(*container, [](const QString&) {}, newWindow(420, 900));
  home->resize(420, 900);
  window_->show();
  const QString key = ChatListBody::rowKeyOf(QStringLiteral("chat-anna"));
  const auto item = [&]() -> TlChatListItem* {
    auto* row = find<ChatListRow>(key);
    return row ? row->item() : nullptr;
  };
  // Drawn in the row as it shows (a row built again shows at the next turn).
  const auto previewDrawn = [&]() -> ::testing::AssertionResult {
    TlChatListItem* shown = item();
    if (!shown || !shown->isVisible()) return ::testing::AssertionFailure() << "the row is not shown";
    return inkIn(paintedImage(*shown), shown->partsGeometry().preview.toAlignedRect());
  };
  ASSERT_TRUE(until([&] { return item() && container->read(socketSignalProvider)->isConnected(); }));

  // Anna calls Alex; she gives up while it rings, or he answers and she hangs up.
  struct Case {
    const char* kind;
    bool answered;
    QString shown;
  };
  for (const Case& c : {Case{"VOICE", false, QStringLiteral("Missed voice call")},
                        Case{"VIDEO", true, QStringLiteral("Video call · %1")}}) {
    SCOPED_TRACE(c.kind);
    const auto started = server().control(
        "POST", QStringLiteral("/control/calls/start"),
        {{"callerId", "user-anna"}, {"chatId", "chat-anna"}, {"kind", c.kind}});
    const std::string callId = started.at("call").at("id").get<std::string>();
    if (c.answered) server().control("POST", QStringLiteral("/control/calls/accept"), {{"callId", callId}});
    const auto ended = server().control("POST", QStringLiteral("/control/calls/end"),
                                        {{"callId", callId}, {"userId", "user-anna"}});
    QString expected = c.shown;
    if (c.answered) {
      const auto at = [&](const char* field) {
        return QDateTime::fromString(QString::fromStdString(ended.at("call").at(field).get<std::string>()),
                                     Qt::ISODateWithMs);
      };
      const qint64 millis = at("acceptedAt").msecsTo(at("endedAt"));
      expected = expected.arg(formatMediaDuration(std::chrono::seconds((millis + 500) / 1000)));
    }
    ASSERT_TRUE(until([&] { return item() && item()->config().preview == expected; }))
        << (item() ? item()->config().preview.toStdString() : std::string("no row"));
    EXPECT_EVENTUALLY(previewDrawn());
  }
}

}  // namespace
}  // namespace talvio
