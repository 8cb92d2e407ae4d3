/*
 * Paints a second copy of a message bubble: the hidden child bubble is rendered into a pixmap, its
 * cut top is faded, and the image is drawn against the widget's bottom edge. Sizing and painting
 * both take the height from naturalHeight(), so they agree.
 */
#include "features/messages/presentation/menu/menu_message.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace talvio {

MenuMessage::MenuMessage(QWidget* bubble, QWidget* parent) : QWidget(parent), bubble_(bubble) {
  bubble_->setParent(this);
  bubble_->hide();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setAccessibleName(QString());
}

int MenuMessage::naturalHeight() const {
  const int width = qMax(1, this->width());
  return bubble_->hasHeightForWidth() ? bubble_->heightForWidth(width) : bubble_->sizeHint().height();
}

QSize MenuMessage::sizeHint() const { return {bubble_->sizeHint().width(), naturalHeight()}; }

void MenuMessage::paintEvent(QPaintEvent*) {
  const int natural = naturalHeight();
  bubble_->resize(width(), natural);
  const qreal ratio = devicePixelRatioF();
  QPixmap image(QSize(width(), natural) * ratio);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  bubble_->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // With a natural height of 500 and a room of 300, cut is 200: rows above 200 end up transparent
  // and opacity climbs to full at 232.
  const int cut = qMax(0, natural - height());
  if (cut > 0) {
    QPainter mask(&image);
    mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient fade(0, cut, 0, qMin(natural, cut + fadePx));
    fade.setColorAt(0, QColor(0, 0, 0, 0));
    fade.setColorAt(1, QColor(0, 0, 0, 255));
    mask.fillRect(QRect(0, 0, width(), natural), fade);
  }
  QPainter painter(this);
  painter.drawPixmap(QPoint(0, height() - natural), image);
}

}  // namespace talvio
