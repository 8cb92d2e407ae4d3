#pragma once

namespace talvio {

// Keeps the screen on while held (a video call); how is the platform's business.
class ScreenWakeLock {
 public:
  virtual ~ScreenWakeLock() = default;
  // Throws when the platform refuses.
  virtual void setHeld(bool held) = 0;
};

// The desktop's screen saver, asked over the session bus not to start.
class DesktopScreenWakeLock : public ScreenWakeLock {
 public:
  ~DesktopScreenWakeLock() override;
  void setHeld(bool held) override;

 private:
  unsigned int cookie_ = 0;
};

}  // namespace talvio
