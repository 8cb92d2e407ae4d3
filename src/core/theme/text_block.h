#pragma once

#include "core/theme/talvio_typography.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace talvio {

// A run of plain text with an optional style of its own (else the block's style).
struct TextSpan {
  QString text;
  std::optional<TextStyle> style;
};

enum class TextOverflow { clip, ellipsis };

// A paragraph of plain text laid out with QTextLayout to the kit's metrics:
// every line is exactly the line height of its style (the tallest span in
// the line), digits of tabular styles sit in cells of one width, spans keep
// their own styles, and text past `maxLines` is cut or ends in "…". Text is
// never interpreted as markup. Build it, call layout(width), then draw it.
//
// Work is bounded whatever the text: at most `longestText` UTF-16 units are
// laid out (twice the longest message, which fits whole), and a longer text
// from elsewhere ends in "…" there. Drawing skips lines outside the clip.
class TextBlock {
 public:
  static constexpr int longestText = 8192;

  TextBlock();
  TextBlock(QString text, TextStyle style);
  TextBlock(std::vector<TextSpan> spans, TextStyle style);
  ~TextBlock();
  TextBlock(const TextBlock& other);
  TextBlock& operator=(const TextBlock& other);
  TextBlock(TextBlock&&) noexcept;
  TextBlock& operator=(TextBlock&&) noexcept;

  // 0 means no limit.
  void setMaxLines(int maxLines);
  void setOverflow(TextOverflow overflow);
  // Horizontal placement of each line within the laid-out width.
  void setAlignment(Qt::Alignment alignment);

  // Lays the text out in `width` pixels; a negative width never wraps.
  void layout(double width = -1);

  // The laid-out size: the widest line (or the given width when aligned
  // other than left) by the sum of the line heights.
  QSizeF size() const;
  // The width of the text on one line, without wrapping.
  double naturalWidth() const;
  int lineCount() const;
  // True when lines were cut away by maxLines.
  bool exceededMaxLines() const;
  // The text actually shown, with "…" when it was cut.
  QString shownText() const;
  QString text() const;

  // Draws at `topLeft`; spans without a colour take `color`.
  void draw(QPainter& painter, QPointF topLeft, const QColor& color) const;

  // The character index under `point` (relative to the top left), or -1 outside the text.
  int hitTest(QPointF point) const;
  // Lines laid out by every block of the process so far: a measure of layout
  // work for benchmarks and for checks that a screen's work stays bounded.
  static std::uint64_t linesLaidOut();
  // The span holding character `index`, or -1.
  int spanAt(int index) const;
  // The rectangles covered by span `span` (one per line it occupies).
  std::vector<QRectF> spanRects(int span) const;

 private:
  struct State;
  std::unique_ptr<State> d_;
};

// One line of `text` in `style` drawn into `rect` with `alignment`,
// ending in "…" when it does not fit. The line box is vertically centred.
void drawTextLine(QPainter& painter, const QRectF& rect, const QString& text, const TextStyle& style,
                  const QColor& color, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// The width of `text` on one line in `style`.
double textWidth(const QString& text, const TextStyle& style);

}  // namespace talvio
