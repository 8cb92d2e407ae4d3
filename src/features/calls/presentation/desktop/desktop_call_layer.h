#pragma once

#include "core/utils/lifetime.h"
#include "features/calls/application/in_app_call_host.h"
#include "features/calls/presentation/desktop/desktop_call_window.h"
#include "features/calls/presentation/desktop/desktop_incoming_card.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace talvio {

class ProviderContainer;

// Puts the call on screen inside the main window over every page: the
// incoming-call card in the bottom end corner (the app stays usable), or the
// call panel floating over the dimmed app or filling the window. The open
// panel holds the focus; when the call leaves the screen the focus goes back
// where it was before the call took it. Ctrl+Shift+A reaches the ringing
// card (or brings back a minimised panel) from anywhere in the window.
class DesktopCallLayer final : public QWidget {
  Q_OBJECT

 public:
  DesktopCallLayer(QWidget* child, ProviderContainer& container, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  // The panel's size in a layer of `available` size (maximised: the whole layer).
  static QSize panelSize(QSize own, QSize available, bool maximised);

  DesktopIncomingCard* card() const { return card_; }
  DesktopCallWindow* callWindow() const { return window_; }
  QWidget* panel() const { return panel_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show(const InAppCallView& view);
  void place();
  void dropCard();
  void dropPanel();
  // The card or the panel holds `widget`.
  bool holdsFocus(const QWidget* widget) const;
  bool panelOpen() const;
  void focusIntoPanel();
  // Before `leaving` goes: the focus it holds goes back where it came from.
  void giveFocusBack(const QWidget* leaving);
  void rememberReturn(QWidget* widget);

  QWidget* child_;
  ProviderContainer& container_;
  std::shared_ptr<InAppCallHost> host_;
  InAppCallView view_;
  int actedFocusRequests_ = 0;
  QPointer<DesktopIncomingCard> card_;
  QPointer<QWidget> scrim_;
  QPointer<QWidget> panel_;
  QPointer<DesktopCallWindow> window_;
  // Where the focus was before it went into the call.
  QPointer<QWidget> returnFocus_;
  QString returnFocusKey_;
  Lifetime lifetime_;
};

}  // namespace talvio
