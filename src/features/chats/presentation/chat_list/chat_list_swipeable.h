#pragma once

#include "core/theme/talvio_colors.h"
#include "core/utils/reactive/subscription.h"
#include "core/utils/reactive/value_stream.h"
#include "core/widgets/kit_widget.h"

#include <QVariantAnimation>
#include <algorithm>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talvio {

// Which row of one list shows its swipe actions; none when no row does.
using OpenRowHolder = ValueStream<std::optional<QString>>;

// One revealed action of a swiped row.
struct ChatSwipeAction {
  QString key;
  QString icon;
  QString label;
  ColorRole background = ColorRole::surfaceSunken;
  ColorRole foreground = ColorRole::ink;
  std::function<void()> run;
};

// An action button of the panel: icon over label, one button for assistive technology.
class ChatSwipeActionButton final : public KitWidget {
  Q_OBJECT
 public:
  ChatSwipeActionButton(ChatSwipeAction action, std::function<void()> onPressed, QWidget* parent = nullptr);
  const ChatSwipeAction& action() const { return action_; }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return action_.label; }
  bool accessiblePress() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ChatSwipeAction action_;
  std::function<void()> onPressed_;
};

// Drags a row sideways to reveal its actions at the end edge; one open row
// per list, through the shared holder.
class ChatListSwipeable final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int actionWidth = 72;
  static constexpr int durationMs = 220;
  static constexpr double flingVelocity = 400;
  static constexpr double openThreshold = 0.4;

  ChatListSwipeable(QString chatId, QWidget* content, std::shared_ptr<OpenRowHolder> holder, QWidget* parent = nullptr);

  void setActions(std::vector<ChatSwipeAction> actions);
  // Horizontal drags on `widget` (the content or a part of it) move the row.
  void trackDrags(QWidget* widget) { widget->installEventFilter(this); }
  void setEnabledSwipe(bool enabled);
  void setHolder(std::shared_ptr<OpenRowHolder> holder);
  // Text scale factor for the action width (at least 1).
  void setTextScale(double scale) {
    textScale_ = std::max(1.0, scale);
    relayout();
  }
  static void setReduceMotion(bool reduce) { reduceMotion_ = reduce; }

  double position() const { return position_; }
  int panelWidth() const { return panelWidth_; }
  QWidget* content() const { return content_; }

  void onDragStart();
  // `delta` in logical pixels, left negative.
  void onDragUpdate(double delta);
  // `velocity` in logical pixels per second, left negative.
  void onDragEnd(double velocity);
  void open();
  void close();

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setPosition(double position);
  void animateTo(double target);
  void relayout();
  void buildPanel();
  void onOpenRowChanged(const std::optional<QString>& id);
  double openingSign() const;

  QString chatId_;
  QWidget* content_;
  // Built when the row is first revealed.
  QWidget* panel_ = nullptr;
  QWidget* tapCatcher_ = nullptr;
  bool panelStale_ = true;
  std::shared_ptr<OpenRowHolder> holder_;
  Subscription holderSubscription_;
  std::vector<ChatSwipeAction> actions_;
  QVariantAnimation animation_;
  double position_ = 0;
  int panelWidth_ = 216;
  double textScale_ = 1;
  bool enabled_ = true;
  // Mouse dragging of the content.
  std::optional<QPointF> pressAt_;
  std::optional<QPointF> lastAt_;
  qint64 lastMs_ = 0;
  double velocity_ = 0;
  bool dragging_ = false;
  static bool reduceMotion_;
};

}  // namespace talvio
