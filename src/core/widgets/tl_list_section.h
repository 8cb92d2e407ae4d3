#pragma once

#include "core/widgets/kit_container.h"

#include <optional>
#include <vector>

namespace talvio {

class TlText;

// A rounded `surface` card of rows with 1 px dividers between them, and an
// optional small heading above it. Rows keep their own nodes for assistive
// technology.
class TlListSection : public KitContainer {
  Q_OBJECT

 public:
  // Takes ownership of the rows.
  explicit TlListSection(std::vector<QWidget*> children, std::optional<QString> title = std::nullopt,
                         QWidget* parent = nullptr);

  QWidget* card() const { return card_; }
  TlText* titleText() const { return title_; }
  int dividerCount() const { return dividers_; }

 private:
  QWidget* card_ = nullptr;
  TlText* title_ = nullptr;
  int dividers_ = 0;
};

}  // namespace talvio
