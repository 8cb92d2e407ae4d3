#pragma once

#include "core/widgets/tl_message_tick.h"

#include <QWidget>

#include <optional>

namespace talvio {

class TlBubbleQuote;

// How a bubble frames media.
struct TlBubbleMediaStyle {
  // The media fills the bubble up to a 4 px margin; the texts around it get their own 8 px sides.
  bool edgeToEdge = false;
  // Outline in `danger` and drop the outgoing colour.
  bool failed = false;
  bool showMeta = true;
  friend bool operator==(const TlBubbleMediaStyle&, const TlBubbleMediaStyle&) = default;
};

// The values a message bubble is built from.
struct TlMessageBubbleConfig {
  bool outgoing = false;
  // The body (text, media, file ...); the bubble takes ownership.
  QWidget* child = nullptr;
  QString time{};
  std::optional<TlMessageTick> tick{};
  std::optional<QString> senderName{};
  std::optional<QString> forwardedFrom{};
  // The bubble takes ownership.
  TlBubbleQuote* quote = nullptr;
  std::optional<QString> editedLabel{};
  std::optional<TlBubbleMediaStyle> mediaStyle{};
  // No bubble at all (stickers).
  bool bare = false;
  // The focus outline of a search or jump target.
  bool highlighted = false;
};

// One message of a conversation: the coloured or outlined bubble with its
// sender's small corner, the optional sender name, forwarded line and quote,
// the body, and the meta line (edited mark, time, tick). The widget keeps
// `outlineMargin` pixels around the bubble for the highlight outline. The
// body is the only part that is a node for assistive technology.
class TlMessageBubble : public QWidget {
  Q_OBJECT

 public:
  static constexpr int outlineMargin = 4;

  explicit TlMessageBubble(TlMessageBubbleConfig config, QWidget* parent = nullptr);

  const TlMessageBubbleConfig& config() const { return config_; }
  TlBubbleMediaStyle mediaStyle() const { return config_.mediaStyle.value_or(TlBubbleMediaStyle{}); }
  // Outgoing, not failed and not bare.
  bool coloured() const;
  // The body's default text colour and the meta colour.
  QColor bodyColor() const;
  QColor metaColor() const;
  TlMessageTickMark* tickMark() const { return tickMark_; }

  // Where the parts sit at the current width, in widget coordinates.
  struct Parts {
    QRectF box;
    QRectF sender;
    QRectF forwarded;
    QRectF quote;
    QRectF body;
    QRectF meta;
  };
  Parts parts() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  Parts layoutFor(double width) const;
  QMarginsF boxPadding() const;
  double sidePadding() const;
  double metaWidth() const;
  void placeChildren();

  TlMessageBubbleConfig config_;
  TlMessageTickMark* tickMark_ = nullptr;
};

}  // namespace talvio
