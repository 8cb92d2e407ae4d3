// The main window on a real X server (testing/with-xvfb, the shell_on_x test):
// what another X client can do to it that the offscreen platform never shows.
#include "app/desktop/single_instance.h"
#include "app/desktop/window_controller.h"
#include "core/utils/main_window.h"
#include "main.h"
#include "support/eventually.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

bool mappedOnTheServer(const QString& xdotool, WId window) {
  QProcess search;
  search.start(xdotool, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         QStringLiteral("^Talvio on X$")});
  if (!search.waitForFinished(10'000)) return false;
  return QString::fromLatin1(search.readAllStandardOutput()).split(u'\n').contains(QString::number(window));
}

// A tool's "close" (xdotool windowclose destroys the X window) or an unmap by
// another client leaves the app running with a widget Qt still counts as
// shown: a later start must bring a window back all the same.
TEST(MainWindowOnX, ASecondStartBringsBackAWindowAnotherClientTookAway) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server (testing/with-xvfb)";
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  if (xdotool.isEmpty()) GTEST_SKIP() << "needs xdotool";
  for (const char* taking : {"windowclose", "windowunmap"}) {
    SCOPED_TRACE(taking);
    QWidget widget;
    widget.setObjectName(QString::fromLatin1(mainWindowObjectName));
    widget.setWindowTitle(QStringLiteral("Talvio on X"));
    NativeWindowController controller([] {}, QString());
    raiseMainWindowFor(Activation{}, controller);
    ASSERT_EVENTUALLY(widget.windowHandle() && widget.windowHandle()->isExposed());
    const WId taken = widget.winId();
    ASSERT_TRUE(mappedOnTheServer(xdotool, taken));

    ASSERT_EQ(QProcess::execute(xdotool, {QString::fromLatin1(taking), QString::number(taken)}), 0);
    ASSERT_EVENTUALLY(!widget.windowHandle()->isExposed());
    ASSERT_FALSE(mappedOnTheServer(xdotool, taken));

    raiseMainWindowFor(Activation{}, controller);
    ASSERT_EVENTUALLY(widget.windowHandle() && widget.windowHandle()->isExposed());
    EXPECT_TRUE(widget.isVisible());
    EXPECT_EVENTUALLY(mappedOnTheServer(xdotool, widget.winId()));
  }
}

}  // namespace
}  // namespace talvio
