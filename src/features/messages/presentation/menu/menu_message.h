#pragma once

#include <QWidget>

namespace talvio {

// The pressed bubble again under the full menu: drawn at its natural height,
// anchored to the bottom; when taller than the room, its top is cut and the
// visible part fades in over 32 px. Not interactive, hidden from assistive
// technology.
class MenuMessage final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int fadePx = 32;

  // Takes ownership of `bubble`.
  explicit MenuMessage(QWidget* bubble, QWidget* parent = nullptr);

  int naturalHeight() const;
  bool fades() const { return naturalHeight() > height(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* bubble_ = nullptr;
};

}  // namespace talvio
