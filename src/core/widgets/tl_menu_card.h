#pragma once

#include "core/widgets/kit_container.h"
#include "core/widgets/tl_tap_target.h"

#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace talvio {

class TlScrollView;

// One row of a menu: the value a pick returns, an icon of the kit's set, the
// label, the row's key ("area.part", or none) and whether it is destructive
// (drawn in `danger`). Callers put their own types in the value
// (QVariant::fromValue).
struct TlMenuItem {
  QVariant value;
  QString icon;
  QString label;
  std::optional<QString> key;
  bool destructive = false;
};

// A row of a menu card: icon, 12 px, label; at least 48 high; a divider under
// every row but the last; a flat hover and press fill; a focus ring inside it
// in keyboard navigation. Announced as a button with its label.
class TlMenuRow final : public TlTapTarget {
  Q_OBJECT

 public:
  TlMenuRow(TlMenuItem item, bool last, QWidget* parent = nullptr);

  const TlMenuItem& item() const { return item_; }
  bool isLast() const { return last_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  QAccessible::Role accessibleRole() const override { return role_; }
  // A button by default; the item of a menu that is read as a menu.
  void setAccessibleRole(QAccessible::Role role) { role_ = role; }
  QString accessibleLabel() const override { return item_.label; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TlMenuItem item_;
  bool last_;
  QAccessible::Role role_ = QAccessible::Button;
};

// The card of a menu: `surface-raised`, radius 16, an optional 1 px `border`
// outline, the rows stacked at full width and scrolling when the card is
// given less height than they need. Picking a row (click, Enter or Space)
// calls onSelected with its value; Up and Down move between rows. The card's
// large shadow falls outside it: its host paints it (paintShadow). One
// container node named by the semantic label, the rows separate buttons.
class TlMenuCard : public KitContainer {
  Q_OBJECT

 public:
  static constexpr double radius = 16;

  TlMenuCard(std::vector<TlMenuItem> items, std::function<void(const QVariant&)> onSelected, int width = 232,
             bool border = false, std::optional<QString> semanticLabel = std::nullopt, QWidget* parent = nullptr);

  const std::vector<TlMenuRow*>& rows() const { return rows_; }
  bool hasBorder() const { return border_; }
  TlScrollView* scrollView() const { return scroll_; }
  // The role of every row for assistive technology (buttons unless told).
  void setItemRole(QAccessible::Role role);

  // The large shadow of a card placed at `box`, in the theme of `card`.
  static void paintShadow(QPainter& painter, const QRectF& box, const QWidget* card);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int contentHeight() const;

  std::vector<TlMenuRow*> rows_;
  std::function<void(const QVariant&)> onSelected_;
  int width_;
  bool border_;
  TlScrollView* scroll_ = nullptr;
};

}  // namespace talvio
