/*
 * Checks how a width is sorted into compact, medium or expanded: from plain numbers, from the
 * window a widget sits in, and through a watcher that signals changes. The widget tests give the
 * view another size than its window, or move it to another window, so an answer taken from the
 * wrong widget would show. The watcher test is one running sequence in which the signal counts add
 * up from step to step.
 */
#include "core/domain/width_class.h"
#include "support/event_loop.h"

#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(WidthClass, ChangesClassAtSixHundredAndEightHundredForty) {
  struct Case {
    double width;
    WidthClass::Value expected;
  };
  // The lower bounds belong to the wider class: 599.9 is compact but 600 is medium, 839.9 is
  // medium but 840 is expanded.
  for (const Case& c : {Case{0, WidthClass::compact}, Case{599, WidthClass::compact}, Case{599.9, WidthClass::compact},
                        Case{600, WidthClass::medium}, Case{839, WidthClass::medium}, Case{839.9, WidthClass::medium},
                        Case{840, WidthClass::expanded}, Case{2560, WidthClass::expanded}}) {
    const WidthClass actual = WidthClass::ofWidth(c.width);
    EXPECT_EQ(actual, c.expected) << c.width;
    EXPECT_EQ(actual.isTwoPane(), c.expected == WidthClass::expanded) << c.width;
  }
  EXPECT_EQ(WidthClass(WidthClass::medium).toString(), "WidthClass.medium");
  EXPECT_EQ(WidthClass(WidthClass::expanded).toString(), "WidthClass.expanded");
}

TEST(WidthClassContext, ReadsTheWindowWidthNotTheView) {
  QWidget window;
  auto* view = new QWidget(&window);
  window.resize(900, 500);
  view->resize(300, 100);
  EXPECT_EQ(WidthClassContext::widthClass(*view), WidthClass::expanded);
  EXPECT_TRUE(WidthClassContext::isTwoPane(*view));
  window.resize(700, 500);
  EXPECT_EQ(WidthClassContext::widthClass(*view), WidthClass::medium);
  EXPECT_FALSE(WidthClassContext::isTwoPane(*view));
}

TEST(WidthClassWatcher, SignalsOnlyWhenTheClassChangesAndFollowsANewWindow) {
  QWidget first;
  first.resize(500, 400);
  first.show();
  auto* view = new QWidget(&first);
  auto& watcher = *new WidthClassWatcher(view);  // owned by the view
  QSignalSpy changed(&watcher, &WidthClassWatcher::changed);
  EXPECT_EQ(watcher.widthClass(), WidthClass::compact);

  // A resize of a shown window may take effect later, so this waits for the new width and then
  // runs the event loop once more before the caller reads the signal count.
  auto resizeTo = [](QWidget& window, int width) {
    window.resize(width, 400);
    processEventsUntil([&] { return window.width() == width; });
    QCoreApplication::processEvents();
  };
  resizeTo(first, 599);
  EXPECT_EQ(changed.count(), 0);
  resizeTo(first, 840);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_TRUE(watcher.isTwoPane());
  resizeTo(first, 900);
  EXPECT_EQ(changed.count(), 1);

  QWidget second;
  second.resize(650, 400);
  second.show();
  // The view goes from a window 900 wide to one 650 wide, so the move alone changes expanded to
  // medium and signals without a resize.
  view->setParent(&second);
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(watcher.widthClass(), WidthClass::medium);
  resizeTo(first, 300);  // no longer its window
  EXPECT_EQ(changed.count(), 2);
  resizeTo(second, 400);
  EXPECT_EQ(changed.count(), 3);
  EXPECT_EQ(watcher.widthClass(), WidthClass::compact);
}

}  // namespace
}  // namespace talvio
