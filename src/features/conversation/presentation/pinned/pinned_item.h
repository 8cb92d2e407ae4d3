#pragma once

#include "core/widgets/kit_container.h"
#include "core/widgets/tl_tap_target.h"
#include "features/messages/domain/pinned_message.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace talvio {

class ProviderContainer;

// The time label of a pinned message: the clock time today, the weekday and
// time within a week, else the date (with the year only when not this year).
QString formatPinnedTime(const QDateTime& time, const QString& localeName, const QDateTime& now, bool use24Hour);

// The underlined word "Unpin" under a pinned message.
class UnpinButton final : public TlTapTarget {
  Q_OBJECT

 public:
  UnpinButton(std::function<void()> onPressed, bool twoPane, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool twoPane_ = false;
};

// One pinned message: a read-only incoming bubble with sender and time, and
// under it who pinned it and, for people who may pin, "Unpin".
// Key "pinned.row.<messageId>".
class PinnedItem final : public KitContainer {
  Q_OBJECT

 public:
  struct Params {
    PinnedMessage pin;
    std::optional<QString> currentUserId;
    // The sender's name when known.
    std::optional<QString> senderName;
    bool mayPin = false;
    bool twoPane = false;
    // Draws media with the thread's bodies, not interactive; without it they
    // show as their kind and size.
    ProviderContainer* container = nullptr;
    std::function<void()> onOpen;
    std::function<void()> onUnpin;
  };

  explicit PinnedItem(Params params, QWidget* parent = nullptr);

  QString semanticsLabel() const { return semantics_; }
  QString pinLine() const { return pinLine_; }

 private:
  QString semantics_;
  QString pinLine_;
};

}  // namespace talvio
