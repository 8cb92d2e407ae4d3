#pragma once

#include "core/widgets/tl_tap_target.h"
#include "features/messages/domain/message.h"

#include <QTimer>
#include <QWidget>

#include <functional>

namespace talvio {

// One reaction under a bubble: the emoji and the count in a stadium; a tap
// toggles the user's reaction, a long press shows who reacted.
class ReactionChip final : public TlTapTarget {
  Q_OBJECT

 public:
  static constexpr int longPressMs = 500;

  ReactionChip(MessageReaction reaction, bool twoPane, std::function<void()> onTap,
               std::function<void()> onLongPress, QWidget* parent = nullptr);

  const MessageReaction& reaction() const { return reaction_; }

  QSize sizeHint() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override;
  QString accessibleDescription() const;
  QAccessible::State accessibleState() const override;
  QStringList accessibleCustomActions() const override;
  bool runAccessibleCustomAction(const QString& name) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  MessageReaction reaction_;
  bool twoPane_ = false;
  std::function<void()> onLongPress_;
  QTimer hold_;
  bool held_ = false;
};

// The chips of a message's reactions, wrapping, at the end for outgoing
// messages. Empty when the message has no counted reactions.
class ReactionChips final : public QWidget {
  Q_OBJECT

 public:
  ReactionChips(const Message& message, bool outgoing, bool twoPane, std::function<void(const QString&)> onToggle,
                std::function<void()> onLongPress, QWidget* parent = nullptr);

  bool isEmpty() const { return chips_.isEmpty(); }
  const QList<ReactionChip*>& chips() const { return chips_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<ReactionChip*> chips_;
  bool outgoing_ = false;
};

}  // namespace talvio
