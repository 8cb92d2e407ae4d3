#pragma once

#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_message_tick.h"

#include <functional>
#include <map>
#include <optional>

namespace talvio {

class FocusRing;
class TlAvatar;
class TlCountBadge;

// The values a chat list row is built from; the chat list computes them all.
struct TlChatListItemConfig {
  QString title{};
  bool isGroup = false;
  bool online = false;
  std::optional<QString> time{};
  std::optional<TlMessageTick> tick{};
  QString preview{};
  int unreadCount = 0;
  bool muted = false;
  bool pinned = false;
  bool selected = false;
  bool dense = false;
  std::function<void()> onTap{};
  // Given the position where the secondary button went down, in the row's coordinates.
  std::function<void(QPoint)> onContextMenu{};
  // Extra actions for assistive technology, by label.
  std::map<QString, std::function<void()>> semanticActions{};
};

// One row of the chat list: avatar, title with the muted mark, tick and time
// of the last message, a one-line preview and an unread badge or pin mark.
// One node for assistive technology labelled by describe().
class TlChatListItem : public KitWidget {
  Q_OBJECT

 public:
  explicit TlChatListItem(TlChatListItemConfig config, QWidget* parent = nullptr);

  // Title, "Online", preview, tick label, time, unread count, "Pinned", "Muted" joined by ", ".
  static QString describe(const AppLocalizations& texts, const TlChatListItemConfig& config);
  // The row's height, whatever its width (lists measure rows with it without building them).
  static int rowHeight(bool dense) { return dense ? 64 : 72; }
  // The colour role of the tick mark before the time.
  static ColorRole tickColor(TlMessageTick tick);

  const TlChatListItemConfig& config() const { return config_; }
  TlAvatar* avatar() const { return avatar_; }
  TlCountBadge* badge() const { return badge_; }
  TlMessageTickMark* tickMark() const { return tickMark_; }
  FocusRing* focusRing() const { return ring_; }
  // Unread and not muted: time and preview stand out.
  bool emphasised() const { return config_.unreadCount > 0 && !config_.muted; }

  // Where the parts sit in the row (left to right coordinates before mirroring).
  struct Geometry {
    QRectF title;
    QRectF bell;
    QRectF trailing;  // tick and time together
    QRectF time;
    QRectF preview;
    QRectF pin;
  };
  Geometry partsGeometry() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return describe(texts(), config_); }
  QAccessible::State accessibleState() const override;
  bool accessiblePress() override;
  QStringList accessibleCustomActions() const override;
  bool runAccessibleCustomAction(const QString& name) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void placeChildren();
  QRectF visual(const QRectF& logical) const;

  TlChatListItemConfig config_;
  TlAvatar* avatar_;
  TlCountBadge* badge_ = nullptr;
  TlMessageTickMark* tickMark_ = nullptr;
  FocusRing* ring_;
  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace talvio
