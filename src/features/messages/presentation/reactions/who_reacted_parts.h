#pragma once

#include "core/domain/app_failure.h"
#include "core/widgets/kit_container.h"
#include "core/widgets/tl_tap_target.h"
#include "features/people/domain/person_ref.h"

#include <functional>
#include <optional>

namespace talvio {

// A tab of the who-reacted list: brand-coloured and underlined when selected.
class TabButton final : public TlTapTarget {
  Q_OBJECT

 public:
  TabButton(QString label, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);

  bool selected() const { return selected_; }
  QString label() const { return label_; }

  QSize sizeHint() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return label_; }
  QAccessible::State accessibleState() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  bool selected_ = false;
};

// Loading, or why the list did not load with "Try again".
class WhoReactedNote final : public KitContainer {
  Q_OBJECT

 public:
  WhoReactedNote(bool loading, std::optional<AppFailure> failure, std::function<void()> retry,
                 QWidget* parent = nullptr);
};

// One person and the emoji they reacted with; the user's own row removes the
// reaction when pressed.
class ReactorRow final : public TlTapTarget {
  Q_OBJECT

 public:
  ReactorRow(PersonRef person, QString displayName, QString emoji, bool isMe, bool twoPane,
             std::function<void()> onRemove, QWidget* parent = nullptr);

  QString title() const { return title_; }

  QSize sizeHint() const override { return {240, 56}; }
  QAccessible::Role accessibleRole() const override {
    return removable_ ? QAccessible::Button : QAccessible::StaticText;
  }
  QString accessibleLabel() const override { return title_ + QStringLiteral(", ") + emoji_; }

 private:
  QString title_;
  QString emoji_;
  bool removable_ = false;
};

}  // namespace talvio
