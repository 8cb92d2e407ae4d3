#pragma once

#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_person_row.h"

#include <utility>

namespace talvio {

// Twelve grey placeholder rows while the first people load. One live node
// labelled "Loading people"; the rows are not read out.
class TlPeopleSkeleton : public KitWidget {
  Q_OBJECT

 public:
  static constexpr int rowCount = 12;

  explicit TlPeopleSkeleton(TlPersonRowDensity density = TlPersonRowDensity::regular, QWidget* parent = nullptr);

  // The widths of the two bars of row `index`, before they are fitted to the column.
  static std::pair<int, int> barWidths(int index);
  // The circle and the two bars of row `index` at the current width.
  struct Row {
    QRectF circle;
    QRectF first;
    QRectF second;
  };
  Row row(int index) const;
  int rowHeight() const;

  QSize sizeHint() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
  QString accessibleLabel() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TlPersonRowDensity density_;
};

}  // namespace talvio
