/*
 * Builds a dialog card of header, body and optional footer in one column, sizes it and paints its
 * background. The constructor fixes the structure once; placeIn() then turns a window size into a
 * centred rectangle, and paintEvent() fills the card and, if asked, the area behind the body.
 */
#include "core/widgets/tl_framed_dialog.h"

#include "core/theme/talvio_icons.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_ruled_strip.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/wrap_layout.h"
#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvio {

namespace {

constexpr int kFramedDialogMargin = 24;

}  // namespace

TlFramedDialog::TlFramedDialog(Params params, QWidget* child, std::vector<QWidget*> actions, QWidget* parent)
    : TlRouteContent(parent), params_(std::move(params)), child_(child) {
  setAccessibleRole(QAccessible::Dialog);
  setAccessibleName(params_.title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = new TlRuledStrip(false, this);
  header_->setMinimumHeight(56);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(16, 0, 4, 1);
  headerRow->setSpacing(0);
  title_ = new TlText(params_.title, TalvioTypography::heading().withHeight(25.0 / 17.0), ColorRole::ink, header_);
  title_->setMaxLines(2);
  title_->setHeading(true);
  headerRow->addWidget(title_, 1, Qt::AlignVCenter);
  close_ = new TlButton(header_);
  close_->setIcon(tlIcon("x"));
  close_->setTooltip(AppLocalizations::ofOrEnglish(parent).kit().close());
  close_->setVariant(TlButtonVariant::plain);
  close_->setSize(TlButtonSize::medium);
  close_->setKey(params_.closeKey);
  // A given onClose replaces the default, so that callback has to close the route itself if the
  // dialog should go.
  if (params_.onClose) {
    close_->setOnPressed(params_.onClose);
  } else {
    close_->setOnPressed([this] { TlModalRoute::closeFrom(this); });
  }
  headerRow->addWidget(close_, 0, Qt::AlignVCenter);
  column->addWidget(header_);

  // `child` must not be null: it is dereferenced here, and again in paintEvent() when a body
  // colour is set.
  child_->setParent(this);
  column->addWidget(child_, 1);

  // Without actions footer_ stays null, and footer() returns null.
  if (!actions.empty()) {
    footer_ = new TlRuledStrip(true, this);
    auto* footerBox = new QVBoxLayout(footer_);
    footerBox->setContentsMargins(16, 13, 16, 12);
    footerBox->addWidget(new TlWrap(std::move(actions), 8, 8, Qt::AlignRight, footer_));
    column->addWidget(footer_);
  }
}

QSize TlFramedDialog::sizeHint() const {
  const int width = params_.maxWidth;
  const int height = params_.height ? *params_.height : layout()->totalHeightForWidth(width);
  return {width, height};
}

// A 400 x 800 window leaves 352 x 752 inside the margins, so a dialog with maxWidth 420 becomes
// 352 wide at x 24. In a window no wider than both margins the width is 0, not negative.
QRect TlFramedDialog::placeIn(const QSize& window) const {
  const int width = std::min(params_.maxWidth, std::max(0, window.width() - 2 * kFramedDialogMargin));
  const int room = std::max(0, window.height() - 2 * kFramedDialogMargin);
  int height = params_.height ? *params_.height : layout()->totalHeightForWidth(width);
  // A layout without height-for-width items answers -1 above, so the plain size hint steps in.
  if (height <= 0) height = layout()->totalSizeHint().height();
  height = std::min(height, room);
  return {(window.width() - width) / 2, (window.height() - height) / 2, width, height};
}

void TlFramedDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = TalvioColorsContext::colors(this);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), 16, 16);
  painter.fillPath(card, c.surfaceRaised);
  if (params_.bodyColor) {
    // Without the clip the body colour would cover the rounded corners wherever the body reaches
    // the card's edge, as at the bottom when there is no footer.
    painter.setClipPath(card);
    painter.fillRect(child_->geometry(), c.role(*params_.bodyColor));
  }
}

}  // namespace talvio
