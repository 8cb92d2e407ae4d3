#pragma once

#include "core/theme/text_block.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_text_range.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace talvio {

// A mention inside a message text: UTF-16 offsets, end exclusive.
struct TlTextMention {
  int start = 0;
  int end = 0;
  // The mention names the signed-in user.
  bool isMe = false;
  std::function<void()> onTap{};
};

// One run of a bubble text between two cut points.
struct TlBubbleSegment {
  int start = 0;
  int end = 0;
  // Index into the mentions, or -1.
  int mention = -1;
  bool highlighted = false;
  friend bool operator==(const TlBubbleSegment&, const TlBubbleSegment&) = default;
};

// A message's text with its mentions (bold, tinted in received bubbles,
// tappable) and search matches (bold on a marked background). Text is
// always plain. Clicking a tappable mention runs its onTap; all parts of one
// mention run the same one.
class TlBubbleText : public KitWidget {
  Q_OBJECT

 public:
  TlBubbleText(QString text, std::vector<TlTextMention> mentions = {}, bool onBubbleOut = false,
               std::vector<TlTextRange> highlights = {}, QWidget* parent = nullptr);

  // The text cut at every mention and valid highlight bound (clamped to the
  // text); highlights with a negative bound are ignored.
  static std::vector<TlBubbleSegment> segments(int length, const std::vector<TlTextMention>& mentions,
                                               const std::vector<TlTextRange>& highlights);

  QString text() const { return text_; }
  const std::vector<TlBubbleSegment>& builtSegments() const { return segments_; }
  // The mention under `point` (widget coordinates) that can be tapped, or -1.
  int tappableMentionAt(QPointF point) const;
  // The style and background a segment is drawn with (no background: invalid colour).
  TextStyle segmentStyle(const TlBubbleSegment& segment) const;
  QColor segmentBackground(const TlBubbleSegment& segment) const;
  // The colour of text outside mentions and highlights.
  QColor baseColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override;

  // Narrower than this, a text is measured as if it had this width: a width
  // near 0 would stand every character on a line of its own.
  static constexpr int narrowestLayout = 48;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TextBlock block(double width) const;
  int measuredHeight(int width) const;
  // The block at the widget's width, laid out once for as long as the width
  // and the theme's colours stay: repaints and pointer moves reuse it.
  const TextBlock& shownBlock() const;

  QString text_;
  std::vector<TlTextMention> mentions_;
  bool onBubbleOut_;
  std::vector<TlTextRange> highlights_;
  std::vector<TlBubbleSegment> segments_;
  int pressedMention_ = -1;
  // Heights already measured, by width: a list asks for the same width many
  // times, and a long text costs a layout each time.
  mutable std::vector<std::pair<int, int>> heights_;
  mutable std::optional<QSize> naturalSize_;
  struct Shown {
    int width;
    TalvioColors colors;
    TextBlock block;
  };
  mutable std::optional<Shown> shown_;
};

}  // namespace talvio
