#pragma once

#include <QAccessible>
#include <QWidget>

namespace talvio {

// A kit control made of other controls that stay separate nodes for
// assistive technology (a dialog, a banner with buttons, a list section):
// it names and scopes them with its own role and label, and can be a live
// region that is announced when shown and when its label changes.
class KitContainer : public QWidget {
  Q_OBJECT

 public:
  explicit KitContainer(QWidget* parent = nullptr);

  void setAccessibleRole(QAccessible::Role role) { role_ = role; }
  QAccessible::Role accessibleRole() const { return role_; }
  void setLiveRegion(bool live) { live_ = live; }
  bool isLiveRegion() const { return live_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // Announces the container when it is a live region.
  void announce();

 private:
  QAccessible::Role role_ = QAccessible::Grouping;
  bool live_ = false;
};

}  // namespace talvio
