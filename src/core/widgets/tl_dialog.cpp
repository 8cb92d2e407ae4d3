#include "core/widgets/tl_dialog.h"

#include "core/widgets/tl_card.h"
#include "core/domain/width_class.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/wrap_layout.h"

#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

constexpr int kDialogPadding = 24;
constexpr int titleGap = 8;
constexpr int actionsGap = 24;

}  // namespace

TlScrollView* TlDialog::scrolling(QWidget* child) {
  auto* view = new TlScrollView;
  view->setPage(child);
  return view;
}

int TlDialog::outerMargin(const QSize& window) { return WidthClass::ofWidth(window.width()).isTwoPane() ? 24 : 16; }

TlDialog::TlDialog(QString title, QString body, std::vector<QWidget*> actions, QWidget* parent)
    : TlRouteContent(parent) {
  setAccessibleRole(QAccessible::AlertMessage);
  setAccessibleName(title);
  auto* texts = new QWidget;
  auto* column = new QVBoxLayout(texts);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(titleGap);
  title_ = new TlText(std::move(title), TalvioTypography::heading(), ColorRole::ink, texts);
  title_->setHeading(true);
  body_ = new TlText(std::move(body), TalvioTypography::body(), ColorRole::inkMuted, texts);
  column->addWidget(title_);
  column->addWidget(body_);
  texts_ = scrolling(texts);
  texts_->setParent(this);
  wrap_ = new TlWrap(std::move(actions), 8, 8, Qt::AlignRight);
  actions_ = scrolling(wrap_);
  actions_->setParent(this);
}

int TlDialog::textsHeight(int innerWidth) const {
  return title_->heightForWidth(innerWidth) + titleGap + body_->heightForWidth(innerWidth);
}

int TlDialog::actionsHeight(int innerWidth) const { return wrap_->heightForWidth(innerWidth); }

int TlDialog::heightForWidth(int width) const {
  const int inner = width - 2 * kDialogPadding;
  return kDialogPadding + textsHeight(inner) + actionsGap + actionsHeight(inner) + kDialogPadding;
}

QSize TlDialog::sizeHint() const { return {maxWidth, heightForWidth(maxWidth)}; }

QRect TlDialog::placeIn(const QSize& window) const {
  const int margin = outerMargin(window);
  const int width = std::min(maxWidth, std::max(0, window.width() - 2 * margin));
  const int height = std::min(heightForWidth(width), std::max(0, window.height() - 2 * margin));
  return {(window.width() - width) / 2, (window.height() - height) / 2, width, height};
}

void TlDialog::resizeEvent(QResizeEvent* event) {
  TlRouteContent::resizeEvent(event);
  const int inner = std::max(0, width() - 2 * kDialogPadding);
  const int room = std::max(0, height() - 2 * kDialogPadding);
  int texts = textsHeight(inner);
  int actions = actionsHeight(inner);
  if (texts + actionsGap + actions > room) {
    // Buttons get at most half of the room; the texts scroll in the rest.
    actions = std::min(actions, room / 2);
    texts = std::max(0, room - actionsGap - actions);
  }
  texts_->setGeometry(kDialogPadding, kDialogPadding, inner, texts);
  actions_->setGeometry(kDialogPadding, kDialogPadding + texts + actionsGap, inner, actions);
}

void TlDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto c = TalvioColorsContext::colors(this);
  TlCard::paintFrame(painter, rect(), c.border, c.surfaceRaised);
}

}  // namespace talvio
