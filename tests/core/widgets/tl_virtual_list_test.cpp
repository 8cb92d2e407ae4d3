#include "core/widgets/tl_chat_list_item.h"
#include "core/widgets/tl_virtual_list.h"
#include "support/event_loop.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <map>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Rows of mixed heights (40 to 92 px); a row is selected when its "selected" state is set,
// and rows whose number ends in 3 take no focus. Counts builds and measures by key.
class Fixture {
 public:
  explicit Fixture(int count, bool reversed = false) {
    list.setReversed(reversed);
    list.setEstimatedRowHeight(60);
    list.setDelegate(
        {.build = [this](const QString& key) -> QWidget* {
           ++built[key];
           const bool tappable = !key.endsWith(QLatin1Char('3'));
           auto* row = new TlChatListItem(
               {.title = QStringLiteral("Chat ") + key,
                .preview = QStringLiteral("Hello"),
                .selected = list.rowState(key, QStringLiteral("selected")).toBool(),
                .onTap = tappable ? std::function<void()>([this, key] { tapped << key; }) : std::function<void()>()});
           row->setKey(QStringLiteral("test.row.") + key);
           return row;
         },
         .measure =
             [this](const QString& key, int) {
               ++measured[key];
               return heightOf(key);
             }});
    list.setKeys(keys(0, count));
    list.resize(360, 400);
    list.show();
    QCoreApplication::processEvents();
    // Showing focuses the first row; these tests focus rows themselves.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
  }

  static int heightOf(const QString& key) { return 40 + int(qHash(key) % 5) * 13; }
  static QStringList keys(int from, int to, const QString& prefix = QStringLiteral("k")) {
    QStringList out;
    for (int i = from; i < to; ++i) out << prefix + QString::number(i);
    return out;
  }
  auto* rowOf(const QString& key) const { return static_cast<TlChatListItem*>(list.row(key)); }

  TlVirtualList list;
  std::map<QString, int> built;
  std::map<QString, int> measured;
  QStringList tapped;
};

class VirtualListTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

TEST_F(VirtualListTest, OnlyRowsNearTheViewportExist) {
  Fixture f(2000);
  f.measured.clear();
  // 400 px of viewport and 600 px of margin below: at most 1000 / 40 + 1 rows.
  const auto atTop = f.list.realisedRows().size();
  EXPECT_GE(atTop, 1000u / 92);
  EXPECT_LE(atTop, 1000u / 40 + 1);
  EXPECT_NE(f.list.row(QStringLiteral("k0")), nullptr);
  EXPECT_EQ(f.list.row(QStringLiteral("k500")), nullptr);
  // Found by key like any widget.
  EXPECT_EQ(f.list.findChild<QWidget*>(QStringLiteral("test.row.k0")), f.list.row(QStringLiteral("k0")));

  f.list.setScrollOffset(f.list.contentHeight() / 2);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(f.list.row(QStringLiteral("k0")), nullptr);
  EXPECT_EQ(f.list.findChild<QWidget*>(QStringLiteral("test.row.k0")), nullptr);
  EXPECT_LE(f.list.realisedRows().size(), 1600u / 40 + 2);
  // Every realised row sits where the offsets say, touching the next one.
  const auto rows = f.list.realisedRows();
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i]->y(), rows[i - 1]->geometry().bottom() + 1);

  // Whatever was scrolled through was measured once at this width; the first rows not again.
  f.list.setScrollOffset(0);
  EXPECT_FALSE(f.measured.empty());
  for (const auto& [key, times] : f.measured) EXPECT_EQ(times, 1) << key.toStdString();
  EXPECT_EQ(f.measured.count(QStringLiteral("k0")), 0u);
  // A new width measures again.
  f.list.resize(300, 400);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.measured[QStringLiteral("k0")], 1);
}

// Counts the rows built when the first of them paints.
class FirstPaint final : public QObject {
 public:
  int builtThen = -1;
  int built = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && builtThen < 0) builtThen = built;
    return QObject::eventFilter(watched, event);
  }
};

TEST_F(VirtualListTest, TheMarginIsBuiltAfterTheFirstRowsPaint) {
  TlVirtualList list;
  FirstPaint paint;
  list.setEstimatedRowHeight(40);
  list.setDelegate({.build =
                        [&paint](const QString& key) -> QWidget* {
                          ++paint.built;
                          auto* row = new TlChatListItem({.title = key});
                          row->installEventFilter(&paint);
                          return row;
                        },
                    .measure = [](const QString&, int) { return 40; }});
  list.resize(360, 400);
  list.show();
  QCoreApplication::processEvents();
  list.setKeys(Fixture::keys(0, 100));
  // 400 px in view: ten rows, and one more where the last ends.
  EXPECT_LE(paint.built, 11);
  ASSERT_TRUE(processEventsUntil([&] { return paint.builtThen >= 0 && paint.built > 11; }));
  EXPECT_LE(paint.builtThen, 11);
  // Then the 600 px below as well.
  EXPECT_EQ(list.realisedRows().size(), size_t(1000 / 40 + 1));
}

TEST_F(VirtualListTest, RowStateLivesByKey) {
  Fixture f(300);
  const QString key = QStringLiteral("k2");
  f.list.setRowState(key, QStringLiteral("selected"), true, true);
  EXPECT_TRUE(f.rowOf(key)->config().selected);

  // Scrolled away and back: a new widget, the same state.
  f.list.scrollToKey(QStringLiteral("k299"));
  EXPECT_EQ(f.list.row(key), nullptr);
  f.list.scrollToKey(key);
  ASSERT_NE(f.rowOf(key), nullptr);
  EXPECT_TRUE(f.rowOf(key)->config().selected);
  EXPECT_GE(f.built[key], 2);

  // Inserts above and a reordering keep it; only the key's own removal drops it.
  f.list.insertKeys(0, Fixture::keys(0, 20, QStringLiteral("new")));
  EXPECT_TRUE(f.list.rowState(key, QStringLiteral("selected")).toBool());
  QStringList shuffled = f.list.keys();
  std::reverse(shuffled.begin(), shuffled.end());
  f.list.setKeys(shuffled);
  EXPECT_TRUE(f.list.rowState(key, QStringLiteral("selected")).toBool());
  f.list.scrollToKey(key);
  EXPECT_TRUE(f.rowOf(key)->config().selected);
  f.list.removeKeys({key});
  f.list.insertKeys(0, {key});
  EXPECT_FALSE(f.list.rowState(key, QStringLiteral("selected")).isValid());
}

TEST_F(VirtualListTest, UpdatedKeysAloneAreBuiltAndMeasuredAgain) {
  Fixture f(50);
  const auto built = f.built;
  const auto measured = f.measured;
  QWidget* other = f.list.row(QStringLiteral("k1"));
  f.list.updateKeys({QStringLiteral("k2"), QStringLiteral("gone")});
  EXPECT_EQ(f.built[QStringLiteral("k2")], built.at(QStringLiteral("k2")) + 1);
  EXPECT_EQ(f.measured[QStringLiteral("k2")], measured.at(QStringLiteral("k2")) + 1);
  EXPECT_EQ(f.list.row(QStringLiteral("k1")), other);
  for (const auto& [key, times] : built) {
    if (key != QStringLiteral("k2")) {
      EXPECT_EQ(f.built[key], times) << key.toStdString();
    }
  }
}

TEST_F(VirtualListTest, InsertsAboveKeepTheVisibleRowInPlace) {
  Fixture f(400);
  f.list.setScrollOffset(3000);
  // The row at the viewport's top edge, and where it is.
  QString anchor;
  for (QWidget* row : f.list.realisedRows()) {
    if (row->geometry().bottom() >= 0) {
      anchor = f.list.keyOf(row);
      break;
    }
  }
  const int y = f.list.rowRect(anchor).y();
  f.list.insertKeys(0, Fixture::keys(0, 30, QStringLiteral("old")));
  EXPECT_EQ(f.list.rowRect(anchor).y(), y);
  EXPECT_EQ(f.list.row(anchor)->y(), y);
  // A removal above too.
  f.list.removeKeys(Fixture::keys(0, 10));
  EXPECT_EQ(f.list.rowRect(anchor).y(), y);

  // At the top, the list stays at the top and shows what arrived.
  f.list.setScrollOffset(0);
  f.list.insertKeys(0, {QStringLiteral("newest")});
  EXPECT_EQ(f.list.scrollOffset(), 0);
  EXPECT_EQ(f.list.rowRect(QStringLiteral("newest")).y(), 0);
}

TEST_F(VirtualListTest, ReversedListGrowsOlderWithoutMoving) {
  Fixture f(4, true);
  // Short: the first key sits at the bottom, the rows rest on the bottom edge.
  ASSERT_LT(f.list.contentHeight(), f.list.viewport()->height());
  EXPECT_EQ(f.list.rowRect(QStringLiteral("k0")).bottom(), f.list.viewport()->height() - 1);
  EXPECT_LT(f.list.rowRect(QStringLiteral("k4")).y(), f.list.rowRect(QStringLiteral("k0")).y());

  // Older messages arrive (they go last, above); the newest stays at the bottom.
  f.list.insertKeys(-1, Fixture::keys(4, 300));
  EXPECT_EQ(f.list.rowRect(QStringLiteral("k0")).bottom(), f.list.viewport()->height() - 1);
  // Scrolled back into the history, more history keeps the reader's place.
  f.list.scrollToKey(QStringLiteral("k150"));
  const int y = f.list.rowRect(QStringLiteral("k150")).y();
  f.list.insertKeys(-1, Fixture::keys(300, 400));
  EXPECT_EQ(f.list.rowRect(QStringLiteral("k150")).y(), y);
  // A new message while away from the bottom does not move the reader either.
  f.list.insertKeys(0, {QStringLiteral("new")});
  EXPECT_EQ(f.list.rowRect(QStringLiteral("k150")).y(), y);
  // Back at the bottom, a new message comes into view.
  f.list.scrollToKey(QStringLiteral("new"));
  f.list.insertKeys(0, {QStringLiteral("newer")});
  EXPECT_EQ(f.list.rowRect(QStringLiteral("newer")).bottom(), f.list.viewport()->height() - 1);
}

TEST_F(VirtualListTest, ScrollToKeyRevealsTheRow) {
  Fixture f(3000);
  EXPECT_FALSE(f.list.scrollToKey(QStringLiteral("missing")));
  // Far below, through rows never measured (their estimate is off): the whole row shows.
  for (const QString& key :
       {QStringLiteral("k2500"), QStringLiteral("k10"), QStringLiteral("k2999"), QStringLiteral("k0")}) {
    ASSERT_TRUE(f.list.scrollToKey(key));
    const QRect r = f.list.rowRect(key);
    EXPECT_GE(r.top(), 0) << key.toStdString();
    EXPECT_LE(r.bottom(), f.list.viewport()->height() - 1) << key.toStdString();
    ASSERT_NE(f.list.row(key), nullptr);
    EXPECT_EQ(f.list.row(key)->geometry(), r);
    EXPECT_EQ(r.height(), Fixture::heightOf(key));
  }
  // A row already in view does not move.
  const QRect before = f.list.rowRect(QStringLiteral("k1"));
  f.list.scrollToKey(QStringLiteral("k1"));
  EXPECT_EQ(f.list.rowRect(QStringLiteral("k1")), before);
}

TEST_F(VirtualListTest, KeyboardMovesThroughRowsThatTakeFocus) {
  QWidget window;
  Fixture f(500);
  f.list.setParent(&window);
  f.list.show();
  window.resize(360, 400);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  bool leftTop = false;
  f.list.setOnLeaveTop([&] { leftTop = true; });

  ASSERT_TRUE(f.list.focusFirstRow());
  EXPECT_EQ(QApplication::focusWidget(), f.list.row(QStringLiteral("k0")));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_TRUE(leftTop);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), f.list.row(QStringLiteral("k2")));
  // k3 takes no focus.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), f.list.row(QStringLiteral("k4")));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(f.tapped, QStringList{QStringLiteral("k4")});

  // The focused row outlives scrolling away, and arrows carry on from it.
  f.list.setScrollOffset(f.list.contentHeight());
  QCoreApplication::processEvents();
  ASSERT_NE(f.list.row(QStringLiteral("k4")), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), f.list.row(QStringLiteral("k4")));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), f.list.row(QStringLiteral("k5")));
  EXPECT_GE(f.list.rowRect(QStringLiteral("k5")).top(), 0);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
  EXPECT_EQ(QApplication::focusWidget(), f.list.row(QStringLiteral("k499")));
  EXPECT_LE(f.list.rowRect(QStringLiteral("k499")).bottom(), f.list.viewport()->height() - 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
  const QString paged = f.list.keyOf(QApplication::focusWidget());
  EXPECT_LT(f.list.keys().indexOf(paged), 499);
  EXPECT_GT(f.list.keys().indexOf(paged), 480);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  EXPECT_EQ(QApplication::focusWidget(), f.list.row(QStringLiteral("k0")));

  // An update of the focused row builds it again with the focus, straight
  // from the old row: no other row or control has it meanwhile.
  QStringList focused;
  const auto watch = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
    focused << (now ? now->objectName() : QString());
  });
  f.list.updateKeys({QStringLiteral("k0")});
  QObject::disconnect(watch);
  EXPECT_EQ(QApplication::focusWidget(), f.list.row(QStringLiteral("k0")));
  EXPECT_EQ(focused, QStringList({QStringLiteral("test.row.k0")}));
}

TEST_F(VirtualListTest, RowsAreNodesForAssistiveTechnology) {
  Fixture f(200);
  f.list.setAccessibleName(QStringLiteral("Chats"));
  f.list.setScrollOffset(500);
  QCoreApplication::processEvents();
  f.list.setScrollOffset(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QAccessibleInterface* viewport = QAccessible::queryAccessibleInterface(f.list.viewport());
  ASSERT_NE(viewport, nullptr);
  // The realised rows and nothing else, each with its role, label and press action.
  EXPECT_EQ(viewport->childCount(), int(f.list.realisedRows().size()));
  QAccessibleInterface* first = nullptr;
  for (int i = 0; i < viewport->childCount(); ++i) {
    if (viewport->child(i)->object() == f.list.row(QStringLiteral("k1"))) first = viewport->child(i);
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->role(), QAccessible::Button);
  EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Chat k1, Hello"));
  ASSERT_NE(first->actionInterface(), nullptr);
  first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(f.tapped, QStringList{QStringLiteral("k1")});

  // State by key shows in the node of a row built again.
  f.list.setRowState(QStringLiteral("k1"), QStringLiteral("selected"), true, true);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(f.list.row(QStringLiteral("k1")))->state().selected);
}

}  // namespace
}  // namespace talvio
