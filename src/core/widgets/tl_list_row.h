#pragma once

#include "core/widgets/tl_tap_target.h"

#include <optional>

namespace talvio {

// A settings-style row: optional icon, title and subtitle, trailing value,
// radio mark (when `selected` is given: one choice of a single-choice list)
// and forward chevron (only when tappable). At least 56 high. Without onTap
// the row is inert. One node for assistive technology: a button, or a
// checked / unchecked radio when `selected` is given.
class TlListRow : public TlTapTarget {
  Q_OBJECT

 public:
  struct Params {
    QString title;
    QString icon;
    std::optional<QString> subtitle;
    std::optional<QString> value;
    bool destructive = false;
    bool chevron = false;
    std::optional<bool> selected;
  };

  explicit TlListRow(Params params, std::function<void()> onTap = {}, QWidget* parent = nullptr);

  const Params& params() const { return params_; }
  bool showsChevron() const { return params_.chevron && interactive(); }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

  QAccessible::Role accessibleRole() const override;
  QString accessibleLabel() const override;
  QString accessibleValue() const override { return params_.value.value_or(QString()); }
  QAccessible::State accessibleState() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Left and right of the texts for `width`.
  std::pair<double, double> textSpan(double width) const;

  Params params_;
};

}  // namespace talvio
