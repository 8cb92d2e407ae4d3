// What the group's info paints: a long name wraps and shows whole, and the
// member rows are as tall as the list keeps for them, on its own screen and
// in the pane beside a conversation.

#include "core/router/app_route_table.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/widgets/tl_person_row.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/groups/presentation/info/group_info_screen.h"
#include "features/signed_in_screen_test.h"
#include "support/eventually.h"
#include "support/painted_rows.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class PaintedGroupInfoTest : public accounttest::SignedInScreenTest {
 protected:
  void TearDown() override {
    window_.reset();
    router_.reset();
    SignedInScreenTest::TearDown();
  }

  int memberRows() const {
    int count = 0;
    for (auto* row : window_->findChildren<TlPersonRow*>()) count += row->isVisibleTo(window_.get()) ? 1 : 0;
    return count;
  }

  // Every member row shows whole inside the info view.
  ::testing::AssertionResult memberRowsWhole(const QWidget& info) const {
    for (auto* row : info.findChildren<TlPersonRow*>()) {
      if (!row->isVisibleTo(&info)) continue;
      if (auto whole = shownWhole(*row, info); !whole) return whole;
    }
    return ::testing::AssertionSuccess();
  }

  std::unique_ptr<AppRouter> router_ = std::make_unique<AppRouter>(
      appRouteTable([] { return false; }),
      [](const QString&, const RouterConfiguration*) { return std::optional<QString>(); }, AppRoutes::chats);
};

TEST_F(PaintedGroupInfoTest, ALongNameAndTheMembersShowWhole) {
  const QString name = QStringLiteral(
      "Quarterly planning for the spring release of the desktop client, with design, support and operations");
  server().control("POST", QStringLiteral("/control/chats/update"),
                   {{"chatId", "chat-lunch"}, {"fields", {{"title", name.toStdString()}}}});
  for (const bool pane : {false, true}) {
    SCOPED_TRACE(pane);
    newWindow(pane ? 360 : 420, 900);
    auto* info = new GroupInfoView(*container, *router_, {.chatId = QStringLiteral("chat-lunch"), .pane = pane},
                                   window_.get());
    info->resize(window_->size());
    window_->show();
    ASSERT_TRUE(until([&] {
      auto* title = find<TlText>(QStringLiteral("groupInfo.title"));
      return title && title->text() == name && memberRows() > 0;
    }));
    EXPECT_EVENTUALLY(textsPaintedWhole(*info));
    EXPECT_EVENTUALLY(memberRowsWhole(*info));
  }
}

}  // namespace
}  // namespace talvio
