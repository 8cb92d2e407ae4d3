// Photo and voice rows of a thread as a screen reader meets them: each row is
// one stop whose actions are what its picture or button does (and saving), its
// controls are its parts in the tree rather than stops, and Enter does the
// first action. The viewer that opens hides the thread behind it, and an
// album's viewer reads out where it is as it steps.

#include "atspi/atspi_app.h"
#include "core/router/app_routes.h"
#include "support/eventually.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using atspitest::AtSpiAppTest;

class MediaRowsAtSpiTest : public AtSpiAppTest {
 protected:
  // The thread's row whose spoken name holds `kind`.
  AtSpiClient::Node rowOf(const QString& kind) {
    return reader->find([&](const AtSpiClient::Node& node) {
      return reader->roleName(node) == QStringLiteral("list item") && reader->name(node).contains(kind);
    });
  }
  QWidget* rowWidget(const QString& kind) {
    for (QWidget* row : app->findChildren<QWidget*>()) {
      const QString key = row->objectName();
      if (key.startsWith(QStringLiteral("chat.message.")) && !key.mid(13).contains(u'.') && row->isVisible() &&
          QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name).contains(kind)) {
        return row;
      }
    }
    return nullptr;
  }
};

TEST_F(MediaRowsAtSpiTest, APhotoOrVoiceRowIsOneStopWithItsActionsAndEnterDoesTheFirst) {
  for (const char* type : {"IMAGE", "VOICE"}) {
    server().control("POST", QStringLiteral("/control/messages"),
                     {{"chatId", "chat-anna"}, {"count", 1}, {"senderId", "user-anna"}, {"type", type}});
  }
  router().go(AppRoutes::chat(QStringLiteral("chat-anna")));
  ASSERT_TRUE(until([&] { return rowWidget(QStringLiteral("Photo")) && rowWidget(QStringLiteral("Voice message")); }));

  struct Expected {
    QString kind;
    QStringList actions;
    QString part;
  };
  for (const Expected& expected : {Expected{QStringLiteral("Photo"), {"View photo", "Save"}, "View photo"},
                                   Expected{QStringLiteral("Voice message"), {"Play voice message", "Save"},
                                            "Play voice message"}}) {
    SCOPED_TRACE(expected.kind.toStdString());
    const AtSpiClient::Node row = rowOf(expected.kind);
    ASSERT_TRUE(row.valid());
    const QStringList actions = reader->actions(row);
    for (const QString& action : expected.actions) {
      EXPECT_TRUE(actions.contains(action)) << actions.join(", ").toStdString();
    }
    // The picture or the play button is a named part of the row, not a stop of its own.
    EXPECT_TRUE(reader->focusable(row).empty());
    const AtSpiClient::Node part = reader->find(
        [&](const AtSpiClient::Node& node) { return reader->name(node) == expected.part; }, row, 3);
    EXPECT_TRUE(part.valid()) << "no part named " << expected.part.toStdString();
  }

  // Tab leaves the thread from a media row: nothing inside it is a stop.
  QWidget* photo = rowWidget(QStringLiteral("Photo"));
  photo->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(until([&] { return focus() == photo; }));
  press(Qt::Key_Tab);
  ASSERT_NE(focus(), nullptr);
  EXPECT_FALSE(photo->isAncestorOf(focus())) << focusKey().toStdString();
  EXPECT_FALSE(focusKey().startsWith(QStringLiteral("chat.message."))) << focusKey().toStdString();

  // Enter on the photo row views the photo; the thread behind the viewer leaves the tree.
  photo->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(until([&] { return focus() == photo; }));
  press(Qt::Key_Return);
  ASSERT_TRUE(until([&] { return find(QStringLiteral("viewer")) && find(QStringLiteral("viewer"))->isVisible(); }));
  reader->settle();
  EXPECT_FALSE(rowOf(QStringLiteral("Photo")).valid()) << "the thread still shows behind the viewer";
  press(Qt::Key_Escape);
  ASSERT_TRUE(until([&] { return !find(QStringLiteral("viewer")); }));
  EXPECT_TRUE(until([&] { return focus() == photo; }));
  EXPECT_TRUE(rowOf(QStringLiteral("Photo")).valid());
}

TEST_F(MediaRowsAtSpiTest, SteppingThroughAnAlbumReadsOutWhereItIs) {
  const nlohmann::json photo = nlohmann::json::object();
  server().control("POST", QStringLiteral("/control/messages/send"),
                   {{"chatId", "chat-anna"}, {"senderId", "user-anna"}, {"type", "IMAGE"},
                    {"media", nlohmann::json::array({photo, photo, photo, photo})}});
  router().go(AppRoutes::chat(QStringLiteral("chat-anna")));
  ASSERT_TRUE(until([&] { return rowWidget(QStringLiteral("4 photos")) != nullptr; }));
  QWidget* album = rowWidget(QStringLiteral("4 photos"));
  album->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(until([&] { return focus() == album; }));
  press(Qt::Key_Return);
  ASSERT_TRUE(until([&] { return find(QStringLiteral("albumViewer")) && find(QStringLiteral("albumViewer"))->isVisible(); }));
  reader->settle();

  // Each step is heard where the focus stays, forwards and back.
  for (const auto& [key, position] : {std::pair{Qt::Key_Right, "2 of 4"}, std::pair{Qt::Key_Left, "1 of 4"}}) {
    const size_t mark = reader->events().size();
    press(key);
    const auto heard = reader->waitFor(
        [](const AtSpiClient::Event& e) {
          return e.kind == QStringLiteral("object:state-changed:showing") && e.detail1 == 1 &&
                 e.sourceRole == QStringLiteral("notification");
        },
        std::chrono::seconds(10), mark);
    ASSERT_TRUE(heard) << position << "\n" << describe(reader->events()).toStdString();
    EXPECT_TRUE(heard->sourceName.endsWith(QString::fromLatin1(position))) << heard->sourceName.toStdString();
  }
}

}  // namespace
}  // namespace talvio
