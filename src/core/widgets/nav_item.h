#pragma once

#include "core/widgets/tl_tap_target.h"

#include <QString>

#include <functional>
#include <optional>

namespace talvio {

class TlCountBadge;

// One navigation item, in the look of where it stands: the phone bar (icon
// above a small label), the desktop menu (icon before the label, count after
// it) or the desktop settings navigation (selection drawn as a highlighted,
// rounded background with a heavier label).
class NavItem final : public TlTapTarget {
  Q_OBJECT

 public:
  enum class Form { phoneBar, desktopMenu, settingsNav };

  struct Params {
    QString icon;
    QString label;
    bool selected = false;
    int badgeCount = 0;
    // How the count is announced ("1 missed call").
    std::function<QString(int)> badgeLabel;
  };

  NavItem(Form form, Params params, std::function<void()> onTap, QWidget* parent = nullptr);

  const Params& params() const { return params_; }
  Form form() const { return form_; }
  // Null while the count is 0.
  TlCountBadge* badge() const { return badge_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return params_.label; }
  QAccessible::State accessibleState() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeBadge();

  Form form_;
  Params params_;
  TlCountBadge* badge_ = nullptr;
};

}  // namespace talvio
