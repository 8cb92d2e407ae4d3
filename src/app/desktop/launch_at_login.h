#pragma once

#include "core/di/notifier.h"
#include "core/di/provider.h"
#include "core/utils/lifetime.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace talvio {

// Whether the program starts when the user signs in to the computer.
class LaunchAtLoginService {
 public:
  virtual ~LaunchAtLoginService() = default;
  virtual bool isSupported() const = 0;
  virtual QCoro::Task<bool> isEnabled() = 0;
  // The registration after the change, read back from the system.
  virtual QCoro::Task<bool> setEnabled(bool on) = 0;
};

class NoopLaunchAtLoginService final : public LaunchAtLoginService {
 public:
  bool isSupported() const override { return false; }
  QCoro::Task<bool> isEnabled() override { co_return false; }
  QCoro::Task<bool> setEnabled(bool) override { co_return false; }
};

// The platform's own registration: an XDG autostart entry on Linux, the
// per-user Run key on Windows. It starts the program by its absolute path and
// passes no arguments.
class NativeLaunchAtLoginService final : public LaunchAtLoginService {
 public:
  static constexpr const char* identifier = "com.ostrel.talvio";
  static constexpr const char* displayName = "Talvio";

  // `program` empty: this process's program. `configHome` empty: the user's
  // configuration folder (XDG_CONFIG_HOME, else ~/.config); Linux only.
  explicit NativeLaunchAtLoginService(QString program = {}, QString configHome = {});

  bool isSupported() const override;
  QCoro::Task<bool> isEnabled() override;
  QCoro::Task<bool> setEnabled(bool on) override;

  // Where the Linux entry lives.
  QString entryPath() const;

 private:
  bool readEnabled() const;
  bool write(bool on);

  QString program_;
  QString configHome_;
};

// The shown value of the tray's "Start with this computer" box.
class LaunchAtLoginSetting final : public AsyncNotifier<bool> {
 public:
  QCoro::Task<bool> build(Ref& ref) override;
  // Reads the system's state again (it may have been changed outside).
  QCoro::Task<> refresh();
  // Shows the opposite at once, then the state the system reports.
  QCoro::Task<> toggle();

 private:
  std::shared_ptr<LaunchAtLoginService> service_;
  Lifetime lifetime_;
};

extern const Provider<std::shared_ptr<LaunchAtLoginService>> launchAtLoginServiceProvider;
extern const NotifierProvider<LaunchAtLoginSetting> launchAtLoginSettingProvider;

}  // namespace talvio
