#pragma once

#include <QDBusConnection>

#include <memory>

namespace talvio {

// Keeps the screen on while held (a video call); how is the platform's business.
class ScreenWakeLock {
 public:
  virtual ~ScreenWakeLock() = default;
  // Throws when the platform refuses at once; a refusal that comes later is
  // the lock's to log.
  virtual void setHeld(bool held) = 0;
};

// The desktop's screen saver, asked over the session bus not to start. The
// bus calls never wait on the UI thread (a screen saver can take seconds to
// answer): the lock settles on what is wanted as the answers come.
class DesktopScreenWakeLock : public ScreenWakeLock {
 public:
  explicit DesktopScreenWakeLock(QDBusConnection bus = QDBusConnection::sessionBus());
  ~DesktopScreenWakeLock() override;
  void setHeld(bool held) override;

  // Whether the screen saver holds an inhibition of this lock now.
  bool isInhibiting() const;

 private:
  struct State;
  static void settle(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};

}  // namespace talvio
