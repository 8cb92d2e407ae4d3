#pragma once

#include <QPointer>
#include <QString>

class QLayout;
class QWidget;

namespace talvio {

// Empties a layout for a redraw. Its widgets leave the tree at once (hidden,
// without a parent, so nothing finds or draws them) and are deleted with
// deleteLater, so a handler of one of them may clear it; nested rows are
// emptied with their widgets (deleting a nested layout alone would leave its
// widgets on screen). Under a FocusKeeper the widget that holds the focus
// stays until the keeper ends.
void clearLayout(QLayout* layout);

// Keeps the focus in place while `container` is built again (a header after
// a change of its chat, a settings page after a switch): hiding the control
// that holds the focus would pass it through the next widgets of the window,
// each read out by a screen reader. That control stays, out of sight and out
// of its layout, until the keeper ends; then its new self (the control with
// the same key) takes the focus, or the container's first stop when there
// is none, and the old one goes.
class FocusKeeper {
 public:
  explicit FocusKeeper(QWidget* container);
  ~FocusKeeper();
  FocusKeeper(const FocusKeeper&) = delete;
  FocusKeeper& operator=(const FocusKeeper&) = delete;

 private:
  QPointer<QWidget> container_;
  QPointer<QWidget> focus_;
  QString key_;
};

// When the focus is inside `from`, a widget about to be replaced by `to`
// (a page built again), moves it to `to`: to the control there with the same
// key, else to the first stop of `to`. Call it before `from` is hidden, so
// the focus never passes through the rest of the window. `to` is shown.
void handFocusOver(QWidget* from, QWidget* to);

// Shows now the widgets under `container` that its layouts would show on the
// next turn of the event loop (added to a shown layout this turn), so that a
// control built again can take the focus at once.
void showLaidOut(QWidget* container);

// The shown control under `within` named `key` that takes the Tab focus,
// other than `except` and anything inside it, counting those built this turn.
QWidget* sameControl(QWidget* within, const QString& key, const QWidget* except = nullptr);

}  // namespace talvio
