#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/devices/domain/device.h"
#include "features/devices/presentation/device_texts.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace talvio {

template <typename T>
class AsyncValue;
struct SecurityPolicy;
class DeviceRepository;
class SettingsPage;
class TlButton;
class TlDeviceRow;
class TlText;
class WidthClassWatcher;

// What the devices screen is doing and what went wrong last.
struct DevicesScreenState {
  struct PendingAction {
    QString deviceId;
    DeviceAction action = DeviceAction::signOut;
  };
  std::optional<PendingAction> pending;
  bool signingOutAll = false;
  std::optional<QString> errorText;
  // The row that shows errorText; none: the footer shows it.
  std::optional<QString> errorDevice;
  // The list could not be fetched yet: what to say, and whether a retry runs.
  std::optional<QString> loadError;
  bool retrying = false;
};

// The devices signed in to the account: this one first, the others with a
// sign-out each, and a footer that signs out all others after a confirmation.
// Key "settings.page.devices".
class DevicesScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds tickInterval{30};

  // `onBack` serves the narrow top bar's back button.
  explicit DevicesScreen(ProviderContainer& container, std::function<void()> onBack = {}, QWidget* parent = nullptr);
  ~DevicesScreen() override;

  const DevicesScreenState& state() const { return state_; }

 private:
  struct Row {
    QPointer<TlDeviceRow> widget;
    QPointer<TlButton> signOut;
    Device device;
    QString detail;
    std::optional<QString> error;
  };

  void onDevices(const AsyncValue<QList<Device>>& devices);
  void onLoadFailure(const AppFailure& failure);
  void setDescription(const std::optional<SecurityPolicy>& policy);
  // Brings the widgets in line with the list and the state.
  void render();
  void renderRows(const QList<Device>& devices);
  void renderFooter(const QList<Device>& devices);
  void layOutFooter();
  bool actionRunning() const { return state_.pending.has_value() || state_.signingOutAll; }

  QCoro::Task<> signOutDevice(QString deviceId);
  QCoro::Task<> signOutAllOthers();
  QCoro::Task<> retry();

  ProviderContainer& container_;
  std::shared_ptr<DeviceRepository> repository_;
  DevicesScreenState state_;
  std::optional<QList<Device>> devices_;
  bool devicesFailed_ = false;

  SettingsPage* page_ = nullptr;
  QWidget* area_ = nullptr;
  QVBoxLayout* areaLayout_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* loadError_ = nullptr;
  TlText* loadErrorText_ = nullptr;
  TlButton* retryButton_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  std::map<QString, Row> rows_;

  QWidget* footer_ = nullptr;
  QWidget* footerContent_ = nullptr;
  TlButton* signOutAll_ = nullptr;
  TlText* hint_ = nullptr;
  TlText* footerError_ = nullptr;
  QWidget* footerActions_ = nullptr;
  WidthClassWatcher* widthClass_ = nullptr;

  Lifetime lifetime_;
};

}  // namespace talvio
