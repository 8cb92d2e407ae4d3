#pragma once

#include <QWidget>

#include <vector>

namespace talvio {

class AuthCardSurface;

// The wide-window frame of the gate forms: a card at most 400 px wide with
// 32 px inside, centred both ways in a scroll region (16 px at the sides, 32
// above and below), its children in one column `gap` apart.
class AuthDesktopCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr int maxCardWidth = 400;

  // Takes ownership of the children.
  AuthDesktopCard(const std::vector<QWidget*>& children, int gap, QWidget* parent = nullptr);

  AuthCardSurface* card() const { return card_; }

 private:
  AuthCardSurface* card_ = nullptr;
};

}  // namespace talvio
