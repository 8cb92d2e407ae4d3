#pragma once

#include "core/widgets/kit_container.h"
#include "core/widgets/tl_tap_target.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace talvio {

// One quick reaction: a 44 px circle with the emoji, brand-tinted when it is
// the user's current reaction. Key "messageMenu.react.<name>".
class ReactionButton final : public TlTapTarget {
  Q_OBJECT

 public:
  ReactionButton(QString emoji, QString label, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

  const QString& emoji() const { return emoji_; }
  bool selected() const { return selected_; }

  QSize sizeHint() const override { return {44, 44}; }
  QAccessible::Role accessibleRole() const override { return QAccessible::MenuItem; }
  QString accessibleLabel() const override { return label_; }
  QAccessible::State accessibleState() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString emoji_;
  QString label_;
  bool selected_ = false;
};

// The six quick reactions in a pill; a border only in the context menu.
// Announced as one group labelled "React".
class ReactionBar final : public KitContainer {
  Q_OBJECT

 public:
  ReactionBar(std::optional<QString> mine, std::function<void(const QString&)> onChosen, bool border,
              QWidget* parent = nullptr);

  const QList<ReactionButton*>& buttons() const { return buttons_; }
  bool hasBorder() const { return border_; }
  // Where the keyboard enters the bar: the chosen reaction, else the first.
  ReactionButton* entry() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Left and Right move along the reactions (round at the ends), Home and End to the ends.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QList<ReactionButton*> buttons_;
  bool border_ = false;
};

}  // namespace talvio
