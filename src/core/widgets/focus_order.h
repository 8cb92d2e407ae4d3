#pragma once

#include <QList>

class QWidget;

namespace talvio {

// The Tab order of a part of a window, fixed by how it is laid out rather than
// by the order its widgets were made in: Qt's own focus chain puts a widget
// that is built again (a header after a search closes, a call's controls after
// a change) at the end of the window's chain, so the order would drift during
// a session. A root's focusNextPrevChild() calls step(); Tab then goes
// through stops() and wraps around inside the root, so a root also holds the
// focus the way a modal route does.
namespace FocusOrder {

// Marks `root` as fixing the Tab order of what lies under it.
void setRoot(QWidget* root);
// The nearest root that holds `widget` (the widget itself included), or nullptr.
QWidget* rootOf(const QWidget* widget);

// Marks a widget that is one stop whatever it holds (a list walked with the
// arrows): Tab stops at it once and does not go inside.
void setSingleStop(QWidget* widget, bool single);
bool isSingleStop(const QWidget* widget);

// The widgets under `root` where Tab stops, in order: depth first; siblings in
// the order of their parent's layout, then those outside any layout from top to
// bottom and left to right. A stop takes Tab focus, is enabled and shows.
QList<QWidget*> stops(QWidget* root);

// Moves the focus to the stop after (or before) the focus widget under
// `root`, wrapping around; a single stop that is a list is entered at its
// current row. False when the root has no stop.
bool step(QWidget* root, bool next);

}  // namespace FocusOrder

}  // namespace talvio
