// Menus as a screen reader meets them: a message's menu is one menu whose
// items are the reactions and the actions, walked with the arrows, and the
// focus goes straight back to the message; the drawer follows the arrows, and
// Settings opened from it and left with Escape take the focus straight there; a
// missed call's line offers to call back.

#include "atspi/atspi_app.h"
#include "core/router/app_routes.h"
#include "features/calls/application/call_providers.h"
#include "support/eventually.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using atspitest::AtSpiAppTest;

class MenusAtSpiTest : public AtSpiAppTest {
 protected:
  // The newest message row on screen.
  QWidget* newestRow() const {
    QWidget* newest = nullptr;
    for (QWidget* row : app->findChildren<QWidget*>()) {
      const QString key = row->objectName();
      if (!key.startsWith(QStringLiteral("chat.message.")) || key.mid(13).contains(u'.') || !row->isVisible()) continue;
      if (!newest || row->mapTo(app.get(), QPoint()).y() > newest->mapTo(app.get(), QPoint()).y()) newest = row;
    }
    return newest;
  }
  // Opens Anna's chat and puts the focus on its newest message, once the
  // screen has placed its own first focus.
  void openAnnaOnANewestMessage() {
    router().go(AppRoutes::chat(QStringLiteral("chat-anna")));
    ASSERT_TRUE(until([&] { return newestRow() != nullptr; }));
    reader->settle(std::chrono::milliseconds(600));
    for (int attempt = 0; attempt < 5 && focus() != newestRow(); ++attempt) {
      newestRow()->setFocus(Qt::TabFocusReason);
      reader->settle(std::chrono::milliseconds(500));
    }
    ASSERT_EQ(focus(), newestRow()) << focusKey().toStdString();
  }
  // Names of the focus events from the `from`th on.
  QStringList focusedFrom(size_t from) const {
    QStringList names;
    for (size_t i = from; i < reader->events().size(); ++i) {
      if (reader->events()[i].kind == QStringLiteral("focus:")) names.append(reader->events()[i].sourceName);
    }
    return names;
  }
  QString step(Qt::Key key) {
    const size_t mark = reader->events().size();
    press(key);
    return focusAfter(mark);
  }
  // Presses a key and waits until the reader has heard the focus land where it
  // went: the bus can deliver that event late, after a mark the test takes next.
  void pressAndHear(Qt::Key key) {
    const size_t mark = reader->events().size();
    press(key);
    const QString name = QAccessible::queryAccessibleInterface(focus())->text(QAccessible::Name);
    reader->waitFor([&](const AtSpiClient::Event& e) { return e.kind == QStringLiteral("focus:") && e.sourceName == name; },
                    std::chrono::seconds(20), mark);
  }
};

TEST_F(MenusAtSpiTest, AMessageMenuIsOneMenuWalkedWithTheArrowsThatGivesTheFocusBack) {
  openAnnaOnANewestMessage();
  QWidget* row = focus();
  const QString rowName = QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name);

  // The menu key opens the message's menu: one menu holding the reactions and the actions.
  size_t mark = reader->events().size();
  press(Qt::Key_Menu);
  const QString first = focusAfter(mark);
  const AtSpiClient::Node menu = reader->find([&](const AtSpiClient::Node& node) {
    return reader->roleName(node) == QStringLiteral("popup menu") && reader->name(node) == QStringLiteral("Message actions");
  });
  ASSERT_TRUE(menu.valid()) << describe(std::vector<AtSpiClient::Event>(reader->events().begin() + long(mark), reader->events().end())).toStdString();
  QStringList items;
  for (const auto& node : reader->focusable(menu)) {
    EXPECT_EQ(reader->roleName(node), QStringLiteral("menu item")) << reader->name(node).toStdString();
    items.append(reader->name(node));
  }
  QStringList reactions;
  QStringList actions;
  for (const QString& item : items) (item.startsWith(QStringLiteral("React with")) ? reactions : actions).append(item);
  ASSERT_EQ(reactions.size(), 6) << items.join(", ").toStdString();
  ASSERT_GE(actions.size(), 2) << items.join(", ").toStdString();
  EXPECT_EQ(first, actions[0]) << "the keyboard starts on the first action";
  EXPECT_TRUE(actions.contains(QStringLiteral("Reply"))) << items.join(", ").toStdString();

  // Down and Up go along the actions; Up from the first reaches the reactions
  // above them, Left and Right go along those, Down comes back to the actions.
  EXPECT_EQ(step(Qt::Key_Down), actions[1]);
  EXPECT_EQ(step(Qt::Key_Up), actions[0]);
  EXPECT_EQ(step(Qt::Key_Up), reactions[0]);
  EXPECT_EQ(step(Qt::Key_Right), reactions[1]);
  EXPECT_EQ(step(Qt::Key_Left), reactions[0]);
  EXPECT_EQ(step(Qt::Key_Left), reactions.back()) << "Left at the start goes round to the last reaction";
  EXPECT_EQ(step(Qt::Key_Down), actions[0]);
  EXPECT_EQ(step(Qt::Key_Up), reactions[0]) << "Up enters the reactions where they start";
  EXPECT_EQ(step(Qt::Key_Up), actions.back()) << "Up from the reactions goes round to the last action";

  // Escape: straight back to the message, through nothing else.
  mark = reader->events().size();
  press(Qt::Key_Escape);
  EXPECT_TRUE(until([&] { return focus() == row; })) << focusKey().toStdString();
  // The bus may hand the event over well after the focus moved: heard first, then any stray after it.
  reader->waitFor([&](const AtSpiClient::Event& e) { return e.kind == QStringLiteral("focus:") && e.sourceName == rowName; },
                  std::chrono::seconds(20), mark);
  reader->settle();
  EXPECT_EQ(focusedFrom(mark), QStringList({rowName})) << describe(reader->events()).toStdString();

  // Choosing a reaction: the menu closes and the focus is on the message again,
  // which now tells of its reaction; nothing else took the focus meanwhile.
  press(Qt::Key_Menu);
  ASSERT_TRUE(until([&] { return focusKey().startsWith(QStringLiteral("messageMenu.")); }));
  pressAndHear(Qt::Key_Up);
  ASSERT_TRUE(focusKey().startsWith(QStringLiteral("messageMenu.react."))) << focusKey().toStdString();
  mark = reader->events().size();
  press(Qt::Key_Return);
  ASSERT_TRUE(until([&] {
    return focusKey().startsWith(QStringLiteral("chat.message.")) &&
           QAccessible::queryAccessibleInterface(focus())->text(QAccessible::Name).contains(QStringLiteral("Reactions"));
  })) << focusKey().toStdString();
  reader->settle(std::chrono::milliseconds(600));
  for (const QString& name : focusedFrom(mark)) {
    EXPECT_TRUE(name.startsWith(rowName.section(u',', 0, 0))) << "the focus passed through '" << name.toStdString()
                                                             << "'";
  }
}

TEST_F(MenusAtSpiTest, TheDrawerFollowsTheArrows) {
  QWidget* menuButton = find(QStringLiteral("shell.desktop.menu"));
  ASSERT_TRUE(until([&] { return menuButton && menuButton->isVisible(); }));
  reader->settle(std::chrono::milliseconds(600));
  for (int attempt = 0; attempt < 5 && focus() != menuButton; ++attempt) {
    menuButton->setFocus(Qt::TabFocusReason);
    reader->settle(std::chrono::milliseconds(500));
  }
  ASSERT_EQ(focus(), menuButton) << focusKey().toStdString();
  size_t mark = reader->events().size();
  press(Qt::Key_Return);
  const QString first = focusAfter(mark);
  ASSERT_FALSE(first.isEmpty());
  const QString second = step(Qt::Key_Down);
  EXPECT_NE(second, first);
  EXPECT_FALSE(second.isEmpty());
  EXPECT_EQ(step(Qt::Key_Up), first);
  const QString last = step(Qt::Key_Up);
  EXPECT_EQ(last, QStringLiteral("Settings")) << "Up from the first entry goes round to the last";
  EXPECT_EQ(step(Qt::Key_Down), first);
  mark = reader->events().size();
  press(Qt::Key_Escape);
  EXPECT_TRUE(until([&] { return focus() == menuButton; }));
}

TEST_F(MenusAtSpiTest, SettingsFromTheDrawerAndEscapeOutTakeTheFocusStraightThere) {
  router().go(AppRoutes::chat(QStringLiteral("chat-anna")));
  QWidget* menuButton = nullptr;
  ASSERT_TRUE(until([&] {
    menuButton = find(QStringLiteral("shell.desktop.menu"));
    return menuButton && menuButton->isVisible() && find(QStringLiteral("chat.header.search"));
  }));
  reader->settle(std::chrono::milliseconds(600));
  for (int attempt = 0; attempt < 5 && focus() != menuButton; ++attempt) {
    menuButton->setFocus(Qt::TabFocusReason);
    reader->settle(std::chrono::milliseconds(500));
  }
  ASSERT_EQ(focus(), menuButton) << focusKey().toStdString();
  press(Qt::Key_Return);
  ASSERT_TRUE(until([&] { return focusKey().startsWith(QStringLiteral("shell.menu.")); }));
  pressAndHear(Qt::Key_Up);
  ASSERT_EQ(focusKey(), QStringLiteral("shell.menu.settings"));

  // Settings: from the drawer to the way back to the chats, through nothing
  // but the button that opened the drawer.
  size_t mark = reader->events().size();
  press(Qt::Key_Return);
  ASSERT_TRUE(until([&] { return focusKey() == QStringLiteral("settings.nav.back"); })) << focusKey().toStdString();
  reader->settle(std::chrono::milliseconds(600));
  // (The bus may deliver a burst of focus events out of their order.)
  QStringList heard = focusedFrom(mark);
  EXPECT_TRUE(heard.contains(QStringLiteral("Back to chats"))) << heard.join(", ").toStdString();
  heard.removeAll(QStringLiteral("Menu"));
  heard.removeAll(QStringLiteral("Back to chats"));
  EXPECT_TRUE(heard.isEmpty()) << "the focus passed through " << heard.join(", ").toStdString();

  // Escape leaves Settings, and the reader hears where the focus went: Menu.
  mark = reader->events().size();
  press(Qt::Key_Escape);
  ASSERT_TRUE(until([&] { return router().location().startsWith(AppRoutes::chats); }));
  EXPECT_EQ(focusAfter(mark), QStringLiteral("Menu")) << describe(reader->events()).toStdString();
  EXPECT_EQ(focus(), find(QStringLiteral("shell.desktop.menu")));
  reader->settle(std::chrono::milliseconds(600));
  EXPECT_EQ(focusedFrom(mark), QStringList({"Menu"}));
}

TEST_F(MenusAtSpiTest, AMissedCallsLineReadsAsOneAndOffersToCallBack) {
  router().go(AppRoutes::chat(QStringLiteral("chat-anna")));
  ASSERT_TRUE(until([&] { return newestRow() != nullptr; }));
  server().control("POST", QStringLiteral("/control/calls/start"),
                   {{"callerId", "user-anna"}, {"chatId", "chat-anna"}, {"kind", "VOICE"}});
  ASSERT_TRUE(until([&] { return container->read(callControllerProvider).has_value(); }));
  server().control("POST", QStringLiteral("/control/calls/end"), {{"userId", "user-anna"}});
  ASSERT_TRUE(until([&] { return !container->read(callControllerProvider).has_value(); }));
  AtSpiClient::Node line;
  ASSERT_TRUE(until([&] {
    line = reader->find([&](const AtSpiClient::Node& node) {
      return reader->roleName(node) == QStringLiteral("list item") &&
             reader->name(node).startsWith(QStringLiteral("Missed voice call"));
    });
    return line.valid();
  }));
  EXPECT_TRUE(reader->actions(line).contains(QStringLiteral("Call back"))) << reader->actions(line).join(", ").toStdString();
  // The line's chip is its part, named, not a stop of its own.
  const AtSpiClient::Node chip = reader->find(
      [&](const AtSpiClient::Node& node) { return reader->name(node) == QStringLiteral("Call back"); }, line, 3);
  EXPECT_TRUE(chip.valid());
}

}  // namespace
}  // namespace talvio
