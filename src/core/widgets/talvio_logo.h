#pragma once

#include "core/widgets/kit_widget.h"

#include <optional>

namespace talvio {

// The application's logo, `size` × `size`, in its coloured or white rendition
// (white on dark themes unless `white` says otherwise). `cropped` reserves only
// the middle 35/72 of its height in the layout, the band that holds the mark;
// the empty margin of the artwork above and below is left out.
class TalvioLogo : public KitWidget {
  Q_OBJECT

 public:
  explicit TalvioLogo(int size, QWidget* parent = nullptr);

  void setWhite(std::optional<bool> white);
  void setCropped(bool cropped);
  // Without a label the logo is hidden from assistive technology.
  void setSemanticLabel(std::optional<QString> label);

  // The rendition in effect: the given one, else white on a dark theme.
  bool isWhite() const;
  // The asset drawn now.
  QString assetKey() const;
  // The rendered image, `size` × device pixel ratio square.
  QPixmap pixmap(double devicePixelRatio) const;

  QSize sizeHint() const override;
  QString accessibleLabel() const override { return label_.value_or(QString()); }
  QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyGeometry();

  int size_;
  std::optional<bool> white_;
  bool cropped_ = false;
  std::optional<QString> label_;
};

}  // namespace talvio
