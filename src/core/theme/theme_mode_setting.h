#pragma once

#include "core/di/build_slot.h"
#include "core/di/notifier.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

enum class ThemeMode { system, light, dark };

// "system", "light" or "dark".
QString themeModeName(ThemeMode mode);

// Where the chosen mode is kept on this device. Neither call throws.
struct ThemeModeStore {
  // The stored mode, or none when absent, unrecognised or unreadable.
  std::function<QCoro::Task<std::optional<ThemeMode>>()> read;
  std::function<QCoro::Task<>(ThemeMode)> write;
};

// The store, read from the container each time the setting needs it; filled by
// the wiring with the device preferences of the settings feature.
extern constinit BuildSlot<ThemeModeStore> themeModeStoreSlot;

// The user's choice between following the system's appearance and a fixed
// light or dark theme, kept through the device preferences.
class ThemeModeSetting final : public Notifier<ThemeMode> {
 public:
  ThemeModeSetting() = default;
  ~ThemeModeSetting() override;

  ThemeMode build(Ref& ref) override;

  // Makes `mode` the theme at once and stores it without waiting; a failed
  // write is logged by the repository and the choice holds for this run.
  void select(ThemeMode mode);

  // Applies the stored choice, unless the user chose a theme meanwhile or this
  // setting is gone. Stores nothing and never fails.
  QCoro::Task<> restore();

  // Whether select() has been called in this run.
  bool chosenInThisRun() const { return chosenInThisRun_; }

 private:
  bool chosenInThisRun_ = false;
  // Cleared on destruction; a restore still reading checks it before applying.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const NotifierProvider<ThemeModeSetting> themeModeProvider;

}  // namespace talvio
