#pragma once

#include "core/theme/talvio_colors.h"
#include "core/widgets/kit_container.h"

#include <optional>

namespace talvio {

// A plain area filled with one colour of the theme, optionally with a 1 px
// rule along its top or bottom edge (dividers, bars, cards).
class PeopleSurface final : public KitContainer {
  Q_OBJECT

 public:
  enum class Rule { none, top, bottom };

  explicit PeopleSurface(std::optional<ColorRole> fill, Rule rule = Rule::none, int radius = 0,
                         QWidget* parent = nullptr);

  // A 1 px line in the border colour.
  static PeopleSurface* divider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<ColorRole> fill_;
  Rule rule_;
  int radius_;
};

}  // namespace talvio
