#pragma once

#include <QWidget>

#include <optional>

namespace talvio {

class TlMessageBubble;

// One message as a row of a thread list: the bubble at the start edge when
// received and at the end edge when sent, as wide as it wants up to
// `maxFraction` of the row's width (and `maxWidth` when given). Not a node
// for assistive technology itself: the bubble's body is.
class TlMessageBubbleRow : public QWidget {
  Q_OBJECT

 public:
  static constexpr double maxFraction = 0.76;
  static constexpr int sidePadding = 8;

  // Takes ownership of `bubble`.
  explicit TlMessageBubbleRow(TlMessageBubble* bubble, std::optional<int> maxWidth = std::nullopt,
                              QWidget* parent = nullptr);

  TlMessageBubble* bubble() const { return bubble_; }
  // The bubble's width in a row `rowWidth` wide.
  int bubbleWidth(int rowWidth) const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void placeBubble();

  TlMessageBubble* bubble_;
  std::optional<int> maxWidth_;
};

}  // namespace talvio
