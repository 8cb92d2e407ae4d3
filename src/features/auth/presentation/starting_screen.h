#pragma once

#include <QWidget>

namespace talvio {

// Fills the window while the gate is starting: the white logo, reduced to the
// band of its mark, centred on `brand-900`. Nothing can be pressed.
class StartingScreen final : public QWidget {
  Q_OBJECT

 public:
  explicit StartingScreen(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace talvio
