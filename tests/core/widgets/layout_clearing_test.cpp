// Rebuilding a row of controls keeps the focus on the control's new self, at
// once, in the turn that rebuilt it.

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
  void build() {
    clearLayout(row);
    for (const char* key : {"first", "call"}) {
      auto* button = new QPushButton(QString::fromLatin1(key));
      button->setObjectName(QString::fromLatin1(key));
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
  QObject::connect(qApp, &QApplication::focusChanged, &window,
                   [&](QWidget*, QWidget* now) { seen.append(now ? now->objectName() : QString()); });
  {
    const FocusKeeper keeper(&window);
    build();
  }
  QWidget* focus = QApplication::focusWidget();
  ASSERT_TRUE(focus);
  EXPECT_EQ(focus->objectName(), QStringLiteral("call"));
  EXPECT_EQ(focus->parentWidget(), &window) << "the new control, not the old one out of its layout";
  EXPECT_EQ(seen, QStringList{QStringLiteral("call")}) << "the focus went nowhere else on the way";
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

}  // namespace
}  // namespace talvio
