#pragma once

#include "core/utils/lifetime.h"
#include "features/calls/call_windows/application/call_window_engine.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace talvio {

class DesktopCallWindow;
class DesktopIncomingCard;

// The content of a separate call window: whatever the engine's state says,
// the desktop call window, the incoming-call card at the bottom centre over
// the call colour, or nothing; in the theme the main window sent. Its actions
// go back through the engine. Owns the engine.
class CallWindowApp final : public QWidget {
  Q_OBJECT

 public:
  explicit CallWindowApp(std::shared_ptr<CallWindowEngine> engine, QWidget* parent = nullptr);
  ~CallWindowApp() override;

  CallWindowEngine& engine() const { return *engine_; }
  DesktopCallWindow* callWindow() const;
  DesktopIncomingCard* card() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render(const CallWindowState& state);
  void applyTheme(const QString& theme);

  std::shared_ptr<CallWindowEngine> engine_;
  QPointer<DesktopCallWindow> window_;
  QPointer<DesktopIncomingCard> card_;
  CallWindowSurface surface_ = CallWindowSurface::none;
  QString theme_;
  Lifetime lifetime_;
};

// A hidden call-window application in this process: its engine on the call
// window's end of the channel, started (it reports "ready"), with its media
// made by `mediaEngineFactory`.
CallWindowApp* makeCallWindowApp(CallWindowEngine::MediaEngineFactory mediaEngineFactory);

}  // namespace talvio
