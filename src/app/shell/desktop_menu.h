#pragma once

#include "core/di/provider_container.h"

#include <QPointer>
#include <QWidget>

namespace talvio {

class AppRouter;

// The slide-in menu of the desktop shell: who is signed in, New group, New
// chat, Calls (while calls exist, with the missed-call count) and Settings,
// then the version line. Every item closes the menu before it acts; a click
// beside the panel or Escape closes it.
class DesktopMenu final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int panelWidth = 300;

  DesktopMenu(ProviderContainer& container, AppRouter& router, QWidget* parent);
  ~DesktopMenu() override;

  void open();
  void close();
  bool isOpen() const { return isVisible(); }
  QWidget* panel() const { return panel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // While open, Tab and Shift+Tab go round the menu's own items, never to the
  // controls behind the scrim.
  bool focusNextPrevChild(bool next) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();

  ProviderContainer& container_;
  AppRouter& router_;
  QWidget* panel_ = nullptr;
  // Where the focus goes back to when the menu closes (its button).
  QPointer<QWidget> focusBefore_;
  std::vector<ProviderSubscription> watches_;
};

}  // namespace talvio
