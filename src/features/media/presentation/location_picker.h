#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/tl_modal_route.h"
#include "features/media/application/device_location.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace talvio {

class MapCard;
class TlButton;
class TlText;

// The location picker: asks the device where it is, explains every reason
// why there is no position with a way out, shows the place on a drawn map and
// sends it as one fixed pin.
class LocationPickerScreen final : public TlRouteContent {
  Q_OBJECT
 public:
  LocationPickerScreen(ProviderContainer& container, QString chatId, QWidget* parent = nullptr);
  ~LocationPickerScreen() override;

  QRect placeIn(const QSize& window) const override { return QRect(QPoint(0, 0), window); }
  double cardRadius() const override { return 0; }
  bool castsShadow() const override { return false; }

  // None while a request runs.
  const std::optional<LocationFix>& fix() const { return fix_; }
  std::optional<LocationFound> lastFound() const { return lastFound_; }
  void retry();
  void send(const LocationFound& found);
  TlButton* button() const { return button_; }
  TlText* title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ask();
  void render();
  void openSettings(LocationSettings settings);

  ProviderContainer& container_;
  QString chatId_;
  std::optional<LocationFix> fix_;
  std::optional<LocationFound> lastFound_;
  bool sentToSettings_ = false;
  quint64 request_ = 0;
  MapCard* map_ = nullptr;
  TlText* coordinates_ = nullptr;
  QWidget* stateIcon_ = nullptr;
  QString stateIconName_;
  bool stateIconBrand_ = true;
  TlText* title_ = nullptr;
  TlText* line_ = nullptr;
  TlButton* button_ = nullptr;
  Lifetime lifetime_;
};

// Opens the picker over the window; completes when it closes.
QCoro::Task<> openLocationPicker(QWidget* context, ProviderContainer& container, QString chatId);

}  // namespace talvio
