#include "features/auth/presentation/auth_inline_error.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_text.h"

#include <QPainter>

#include <algorithm>

namespace talvio {

namespace {

constexpr int kIcon = 20;
constexpr int kGap = 8;
constexpr int kTextLeft = kIcon + kGap;

}  // namespace

AuthInlineError::AuthInlineError(QString message, QWidget* parent) : KitWidget(parent) {
  text_ = new TlText(std::move(message), TalvioTypography::small().withHeight(20.0 / 13.0), ColorRole::danger, this);
  setLiveRegion(true);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void AuthInlineError::setMessage(QString message) {
  if (message == text_->text()) return;
  text_->setText(std::move(message));
  updateGeometry();
  notifyAccessibleChange();
}

QString AuthInlineError::message() const { return text_->text(); }

int AuthInlineError::heightForWidth(int width) const {
  return std::max(kIcon + 1, text_->heightForWidth(std::max(1, width - kTextLeft)));
}

QSize AuthInlineError::sizeHint() const {
  const int width = kTextLeft + text_->sizeHint().width();
  return {width, heightForWidth(width)};
}

QSize AuthInlineError::minimumSizeHint() const { return {kTextLeft + 40, kIcon + 1}; }

void AuthInlineError::resizeEvent(QResizeEvent*) {
  const int textWidth = std::max(1, width() - kTextLeft);
  text_->setGeometry(kTextLeft, 0, textWidth, text_->heightForWidth(textWidth));
}

void AuthInlineError::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  TalvioIcons::paint(painter, QRectF(0, 1, kIcon, kIcon), QStringLiteral("alert-circle"), colors().danger, kIcon);
}

}  // namespace talvio
