#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

class QAccessibleInterface;
class QWidget;

namespace talvio {

// What announce() read out last in `window` ("" when nothing was). Qt's
// accessibility is off under the offscreen platform, so tests read the
// announcer's node rather than the events it raises.
QString lastAnnouncement(QWidget* window);

// What a screen reader finds under `root` through Qt's accessibility
// interfaces: every node that can take the focus, shows, and has no name,
// described by its role, class and key ("Button QPushButton 'chat.send'").
QStringList unnamedFocusableNodes(QWidget* root);

// The spoken name of a widget's node ("" when it has none).
QString accessibleNameOf(QWidget* widget);

// Presses Tab (or Shift+Tab) from the focus widget of `window` and notes each
// stop by its key (objectName), else its node's name, else its class; stops
// when the focus comes back to the first stop or after `most` presses.
QStringList tabStops(QWidget* window, int most = 60, bool backwards = false);

}  // namespace talvio

// Readable strings in test failures.
void PrintTo(const QString& text, std::ostream* out);
