#pragma once

#include "core/theme/text_block.h"
#include "core/widgets/kit_widget.h"

#include <optional>

namespace talvio {

class LoopState;

// A text followed by three dots that pulse one after another (each 0.2 s
// behind the previous one, a 1.2 s loop), then an optional trailing text:
// "Connecting..." in the connection banner. The dots show at full strength
// when motion is reduced. Spoken as `semanticsLabel`, else text + trailing.
class TlDotsText : public KitWidget {
  Q_OBJECT

 public:
  static constexpr int periodMs = 1200;

  explicit TlDotsText(QString text, QWidget* parent = nullptr);

  void setText(QString text);
  void setTrailing(std::optional<QString> trailing);
  // Merged over the body style in `ink`; its colour, when given, colours the text and dots.
  void setStyle(TextStyle style);
  void setMaxLines(int maxLines);
  void setOverflow(TextOverflow overflow);
  void setSemanticsLabel(std::optional<QString> label);

  LoopState* loop() const { return loop_; }
  // The opacity factor of dot `index` (0..2) at loop value `v`.
  static double dotFactor(int index, double v);
  // The paragraph as drawn now.
  TextBlock paragraph() const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor textColor() const;

  QString text_;
  std::optional<QString> trailing_;
  TextStyle style_;
  int maxLines_ = 0;
  TextOverflow overflow_ = TextOverflow::clip;
  std::optional<QString> semanticsLabel_;
  LoopState* loop_;
};

}  // namespace talvio
