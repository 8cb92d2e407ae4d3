#pragma once

#include "core/widgets/tl_menu_card.h"
#include "core/widgets/tl_modal_route.h"

#include <QPoint>
#include <QVariantAnimation>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace talvio {

// Where a context menu's card goes in a window of `window` size: at the
// pointer (window coordinates), shifted left and up so that it stays 8 px
// inside the window, never flipped, and at least 8 px from the top and left.
QPoint placeAtPointer(const QPoint& pointer, const QSize& card, const QSize& window);

// The largest card a window of `window` size takes: 8 px kept on every side.
QSize atPointerRoom(const QSize& window);

// The page of an open context menu: the whole window, not dimmed, with the
// card at the pointer. Fades in over 100 ms; a pick, a click outside the card
// or Escape fades it out and closes the route with the picked value (or
// nothing).
class TlContextMenuPage final : public TlRouteContent {
  Q_OBJECT

 public:
  static constexpr int fadeMs = 100;
  static constexpr int margin = 8;

  TlContextMenuPage(QPoint globalPosition, std::vector<TlMenuItem> items, std::optional<QString> semanticLabel,
                    int width, QWidget* parent = nullptr);

  TlMenuCard* card() const { return card_; }
  // True while fading in or out.
  bool fading() const { return fade_.state() == QAbstractAnimation::Running; }

  QRect placeIn(const QSize& window) const override { return {QPoint(), window}; }
  bool castsShadow() const override { return false; }
  bool dimsWindow() const override { return false; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void finish(std::optional<QVariant> value);
  void setOpacity(double opacity);

  QPoint globalPosition_;
  TlMenuCard* card_ = nullptr;
  QVariantAnimation fade_;
  bool closing_ = false;
};

// Opens a context menu at `globalPosition` (a right-click, say) over the
// opener's window and completes with the value of the picked row, or with
// nothing when the menu was dismissed. The card is `width` wide (232 by
// default) and bordered; `semanticLabel` names it for assistive technology.
QCoro::Task<std::optional<QVariant>> showTlContextMenu(QWidget* opener, QPoint globalPosition,
                                                       std::vector<TlMenuItem> items,
                                                       std::optional<QString> semanticLabel = std::nullopt,
                                                       int width = 232);

}  // namespace talvio
