#pragma once

#include "core/theme/talvio_colors.h"
#include "core/widgets/tl_tap_target.h"

#include <QString>

#include <functional>
#include <optional>

namespace talvio {

// A square icon button of the media screens (download, viewer header and
// arrows): its label is the tooltip and the spoken name. Without an action it
// is disabled and drawn at half strength.
class MediaIconButton : public TlTapTarget {
  Q_OBJECT
 public:
  MediaIconButton(QString icon, QString label, std::function<void()> onTap, QString key, int side = 44,
                  int iconSize = 20, ColorRole role = ColorRole::ink, QWidget* parent = nullptr);

  const QString& icon() const { return icon_; }
  const QString& label() const { return label_; }
  void setIcon(const QString& icon);
  void setLabel(const QString& label);
  void setAction(std::function<void()> onTap);

  QSize sizeHint() const override { return {side_, side_}; }
  QSize minimumSizeHint() const override { return sizeHint(); }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return label_; }
  QAccessible::State accessibleState() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  QString label_;
  int side_;
  int iconSize_;
  ColorRole role_;
};

}  // namespace talvio
