#pragma once

#include "core/theme/text_block.h"
#include "core/widgets/kit_widget.h"

#include <optional>
#include <vector>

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
  // Laid out once per width; valid until the next call or change.
  const TextBlock& block(double width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  QAccessible::Role accessibleRole() const override {
    return heading_ ? QAccessible::Heading : QAccessible::StaticText;
  }
  QString accessibleLabel() const override { return text_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct LaidOut {
    double width;
    TextBlock block;
  };

  void changed();

  // Layouts ask the height for a width many times, and a paint follows at the
  // width they chose: a few recent widths cover sizeHint, height and paint.
  static constexpr std::size_t keptLayouts = 3;
  mutable std::vector<LaidOut> laidOut_;
  // sizeHint's width, laid out apart from the blocks above.
  mutable std::optional<double> naturalWidth_;

  QString text_;
  TextStyle style_;
  ColorRole color_;
  int maxLines_ = 0;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  bool heading_ = false;
};

}  // namespace talvio
