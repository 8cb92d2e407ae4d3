// The focus a navigator gives a page that comes to the top while the page's
// marked control is still loading (a chat whose thread shows later).

#include "core/router/navigator_view.h"
#include "support/event_loop.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Page "home" holds one button; page "chat" a header button at once and its
// thread only when the test loads it.
class NavigatorFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 600);
    auto* layout = new QVBoxLayout(window_.get());
    navigator_ = new NavigatorView(QStringLiteral("test"), [this](const PageSpec& spec) { return page(spec.key); });
    layout->addWidget(navigator_);
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    navigator_->setPages({spec(QStringLiteral("home"))});
    ASSERT_TRUE(processEventsUntil([&] { return find(QStringLiteral("home.button")) != nullptr; }));
    find(QStringLiteral("home.button"))->setFocus(Qt::TabFocusReason);
  }

  static PageSpec spec(const QString& key) {
    PageSpec spec;
    spec.key = key;
    return spec;
  }

  QWidget* page(const QString& key) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (const QString& name : {QStringLiteral("button"), QStringLiteral("other")}) {
      auto* button = new QPushButton(name, page);
      button->setObjectName(key + QLatin1Char('.') + name);
      layout->addWidget(button);
    }
    if (key == QStringLiteral("chat")) chatPage_ = page;
    return page;
  }

  // The thread shows: the control marked to take the page's first focus.
  QWidget* loadThread() {
    auto* thread = new QPushButton(QStringLiteral("thread"), chatPage_);
    thread->setObjectName(QStringLiteral("chat.thread"));
    NavigatorView::markInitialFocus(thread);
    chatPage_->layout()->addWidget(thread);
    thread->show();
    return thread;
  }

  QWidget* find(const QString& key) const { return window_->findChild<QWidget*>(key); }
  static QString focusKey() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
  }

  std::unique_ptr<QWidget> window_;
  NavigatorView* navigator_ = nullptr;
  QWidget* chatPage_ = nullptr;
};

TEST_F(NavigatorFocusTest, TheThreadTakesTheFocusOnceItShows) {
  navigator_->setPages({spec(QStringLiteral("home")), spec(QStringLiteral("chat"))});
  // Until then the page's first stop holds it.
  ASSERT_TRUE(processEventsUntil([] { return focusKey() == QStringLiteral("chat.button"); })) << focusKey().toStdString();
  loadThread();
  EXPECT_TRUE(processEventsUntil([] { return focusKey() == QStringLiteral("chat.thread"); })) << focusKey().toStdString();
}

// A keyboard user who moves while the thread loads keeps the focus where they
// put it: also on the very control the navigator had put it on, and also
// after the control they left was rebuilt.
TEST_F(NavigatorFocusTest, AUsersMoveWinsOverTheThreadLoadingLater) {
  struct Case {
    const char* name;
    std::function<void(QWidget* page)> move;
    QString kept;
  };
  const std::vector<Case> cases{
      {"onto the first stop again",
       [](QWidget* page) {
         page->findChild<QWidget*>(QStringLiteral("chat.other"))->setFocus(Qt::TabFocusReason);
         page->findChild<QWidget*>(QStringLiteral("chat.button"))->setFocus(Qt::BacktabFocusReason);
       },
       QStringLiteral("chat.button")},
      {"back onto the first stop with clicks",
       [](QWidget* page) {
         page->findChild<QWidget*>(QStringLiteral("chat.other"))->setFocus(Qt::MouseFocusReason);
         page->findChild<QWidget*>(QStringLiteral("chat.button"))->setFocus(Qt::MouseFocusReason);
       },
       QStringLiteral("chat.button")},
      {"onto another control", [](QWidget* page) {
         page->findChild<QWidget*>(QStringLiteral("chat.other"))->setFocus(Qt::TabFocusReason);
       },
       QStringLiteral("chat.other")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    navigator_->setPages({spec(QStringLiteral("home"))});
    find(QStringLiteral("home.button"))->setFocus(Qt::TabFocusReason);
    navigator_->setPages({spec(QStringLiteral("home")), spec(QStringLiteral("chat"))});
    ASSERT_TRUE(processEventsUntil([] { return focusKey() == QStringLiteral("chat.button"); }))
        << focusKey().toStdString();
    c.move(chatPage_);
    ASSERT_EQ(focusKey().toStdString(), c.kept.toStdString());
    loadThread();
    // The navigator looks for the thread every 100 ms: several of its looks pass.
    processEventsUntil([] { return focusKey() == QStringLiteral("chat.thread"); }, std::chrono::seconds(1));
    EXPECT_EQ(focusKey().toStdString(), c.kept.toStdString());
  }
}

}  // namespace TALVIO_FILE_LOCAL
}  // namespace talvio
