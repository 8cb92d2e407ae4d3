// Rebuilding a row of controls keeps the focus on the control's new self, at
// once, in the turn that rebuilt it.

#include "core/widgets/focus_order.h"
#include "core/widgets/layout_clearing.h"
#include "support/eventually.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class LayoutClearingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    row = new QHBoxLayout(&window);
    build();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  // The row as a header builds it: a first control, then the one that
  // matters, each a new widget every time.
  void build(const QStringList& keys = {QStringLiteral("first"), QStringLiteral("call")}) {
    clearLayout(row);
    for (const QString& key : keys) {
      auto* button = new QPushButton(key);
      button->setObjectName(key);
      button->setFocusPolicy(Qt::StrongFocus);
      row->addWidget(button);
    }
  }

  QString focusKey() const {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
  }

  QWidget window;
  QHBoxLayout* row = nullptr;
};

TEST_F(LayoutClearingTest, AKeeperHandsTheFocusToTheNewSelfInTheSameTurn) {
  window.findChild<QWidget*>(QStringLiteral("call"))->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(processEventsUntil([&] { return focusKey() == QStringLiteral("call"); }));
  QStringList seen;
  const QMetaObject::Connection watching = QObject::connect(
      qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) { seen.append(now ? now->objectName() : QString()); });
  {
    const FocusKeeper keeper(&window);
    build();
  }
  QObject::disconnect(watching);
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus);
  EXPECT_EQ(focus->objectName(), QStringLiteral("call"));
  EXPECT_EQ(focus->parentWidget(), &window) << "the new control, not the old one out of its layout";
  EXPECT_EQ(seen, QStringList{QStringLiteral("call")}) << "the focus went nowhere else on the way";

  // Built without that control: the row's first control, also new this turn.
  {
    const FocusKeeper keeper(&window);
    build({QStringLiteral("first")});
  }
  EXPECT_EQ(focusKey(), QStringLiteral("first"));
}

TEST_F(LayoutClearingTest, TheSameControlIsOneBuiltThisTurnButNotOneHiddenOnPurpose) {
  build();
  QWidget* call = sameControl(&window, QStringLiteral("call"));
  ASSERT_TRUE(call);
  EXPECT_TRUE(call->isVisible());
  call->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(focusKey(), QStringLiteral("call"));

  build();
  window.findChild<QWidget*>(QStringLiteral("call"))->hide();
  EXPECT_EQ(sameControl(&window, QStringLiteral("call")), nullptr);
  EXPECT_EQ(sameControl(&window, QString()), nullptr);
}

TEST_F(LayoutClearingTest, TabReachesAControlBuiltThisTurn) {
  FocusOrder::setRoot(&window);
  window.findChild<QWidget*>(QStringLiteral("call"))->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(processEventsUntil([&] { return focusKey() == QStringLiteral("call"); }));
  // A part of the window is built again while the focus is elsewhere; Tab comes before it shows.
  auto* more = new QHBoxLayout;
  row->addLayout(more);
  auto* added = new QPushButton(QStringLiteral("added"));
  added->setObjectName(QStringLiteral("added"));
  added->setFocusPolicy(Qt::StrongFocus);
  more->addWidget(added);
  ASSERT_TRUE(FocusOrder::step(&window, true));
  EXPECT_EQ(focusKey(), QStringLiteral("added"));
}

}  // namespace
}  // namespace talvio
