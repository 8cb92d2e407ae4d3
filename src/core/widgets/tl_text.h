#pragma once

#include "core/theme/text_block.h"
#include "core/widgets/kit_widget.h"

#include <optional>

namespace talvio {

// A paragraph of plain outside text in one kit style and colour role: names,
// titles, reasons. Never interpreted as markup. Wraps to its width (height
// for width), up to `maxLines` with an ellipsis. The colour is read from the
// theme on every paint. Spoken as its text; a heading when marked so.
class TlText : public KitWidget {
  Q_OBJECT

 public:
  TlText(QString text, TextStyle style, ColorRole color, QWidget* parent = nullptr);

  void setText(QString text);
  void setStyle(TextStyle style);
  void setColorRole(ColorRole color);
  // 0: no limit. Lines past the limit end in "…".
  void setMaxLines(int maxLines);
  void setAlignment(Qt::Alignment alignment);
  void setHeading(bool heading) { heading_ = heading; }

  QString text() const { return text_; }
  ColorRole colorRole() const { return color_; }
  TextBlock block(double width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  QAccessible::Role accessibleRole() const override {
    return heading_ ? QAccessible::Heading : QAccessible::StaticText;
  }
  QString accessibleLabel() const override { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void changed();

  QString text_;
  TextStyle style_;
  ColorRole color_;
  int maxLines_ = 0;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  bool heading_ = false;
};

}  // namespace talvio
