#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

// The quoted reply inside a bubble: author and a short preview in a tinted
// box, with an optional 36 px thumbnail (owned by the quote) before them.
// Hidden from assistive technology: the message row speaks for the message.
class TlBubbleQuote : public KitWidget {
  Q_OBJECT

 public:
  static constexpr int thumbnailSize = 36;

  TlBubbleQuote(QString author, QString preview, bool onBubbleOut, QWidget* thumbnail = nullptr,
                QWidget* parent = nullptr);

  QString author() const { return author_; }
  QString preview() const { return preview_; }
  bool onBubbleOut() const { return onBubbleOut_; }
  QWidget* thumbnail() const { return thumbnail_; }
  int previewMaxLines() const { return thumbnail_ ? 2 : 4; }
  // The tinted box (inside the 4 px margins).
  QRectF boxRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QMargins padding() const;
  double columnX() const;
  double columnHeight(double width) const;

  QString author_;
  QString preview_;
  bool onBubbleOut_;
  QWidget* thumbnail_;
};

}  // namespace talvio
