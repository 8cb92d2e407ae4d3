/*
 * Shows an error as an icon with wrapping text beside it and keeps the widget's height in step
 * with the text. The size methods and resizeEvent() use the same left offset, so the height
 * reported for a width is the height the text gets at that width.
 */
#include "features/auth/presentation/auth_inline_error.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_text.h"

#include <QPainter>

namespace talvio {

namespace {
// The icon sits 1 px down so that it lines up with the first line of text.
constexpr int iconTop = 1;
constexpr int textLeft = AuthInlineError::iconSize + AuthInlineError::gap;
}  // namespace

AuthInlineError::AuthInlineError(QString message, QWidget* parent) : KitWidget(parent), message_(std::move(message)) {
  setLiveRegion(true);
  // 13 px text on a 20 px line.
  text_ = new TlText(message_, TalvioTypography::small().withHeight(20.0 / 13.0), ColorRole::danger, this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void AuthInlineError::setMessage(QString message) {
  // An unchanged message returns early, so it causes neither a new layout nor another
  // accessibility notice.
  if (message == message_) return;
  message_ = std::move(message);
  // The text must change before updateGeometry(), because the size hints are measured from
  // `text_`.
  text_->setText(message_);
  updateGeometry();
  notifyAccessibleChange();
}

int AuthInlineError::heightForWidth(int width) const {
  // The icon sets the least height, for text shorter than it. Clamping to 1 keeps the text width
  // positive when the widget is narrower than the icon and its gap.
  return std::max(iconTop + iconSize, text_->heightForWidth(std::max(1, width - textLeft)));
}

QSize AuthInlineError::sizeHint() const {
  const QSize text = text_->sizeHint();
  return {textLeft + text.width(), std::max(iconTop + iconSize, text.height())};
}

// Leaves 40 px for text, so a layout may squeeze the message and let it wrap.
QSize AuthInlineError::minimumSizeHint() const { return {textLeft + 40, iconTop + iconSize}; }

void AuthInlineError::resizeEvent(QResizeEvent*) {
  const int textWidth = std::max(1, width() - textLeft);
  text_->setGeometry(textLeft, 0, textWidth, text_->heightForWidth(textWidth));
}

void AuthInlineError::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  TalvioIcons::paint(painter, QRectF(0, iconTop, iconSize, iconSize), tlIcon("alert-circle"), colors().danger,
                     iconSize);
}

}  // namespace talvio
