#pragma once

#include "core/theme/talvio_colors.h"
#include "core/widgets/kit_widget.h"

#include <QString>

#include <optional>

class QPainter;

namespace talvio {

// The seed of a place's made-up street picture: |round(lat × 1000) × 31 +
// round(lon × 1000)|, halves away from zero. Places closer than about a
// thousandth of a degree share it.
qint64 mapSeed(double latitude, double longitude);

// Paints the street picture of a seed into a w × h canvas: ground, a park
// block, water, three streets across, two along and a main road. Nothing for
// an empty size.
void paintMap(QPainter& painter, double width, double height, const TalvioColors& colors, qint64 seed);

// A small map of a place without tiles or a map service: the picture of the
// place's seed, a pin in the middle, clipped to rounded corners. With a label
// it is one image for assistive technology; without one it is skipped.
class MapCard : public KitWidget {
  Q_OBJECT
 public:
  struct Config {
    double latitude = 0;
    double longitude = 0;
    int pinSize = 28;
    bool showPin = true;
    double radius = 0;
    std::optional<QString> label{};
  };

  explicit MapCard(Config config, QWidget* parent = nullptr);
  const Config& config() const { return config_; }
  void setConfig(Config config);

  QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
  QString accessibleLabel() const override { return config_.label.value_or(QString()); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Config config_;
};

}  // namespace talvio
