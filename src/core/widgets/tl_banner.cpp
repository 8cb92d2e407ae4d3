/*
 * Draws a tinted message box and positions its icon, texts and action widgets by hand instead of
 * through a QLayout. One routine, arrange, both measures and places: height queries run it with
 * `apply` off, while resize and show events run it with `apply` on. The applied pass also records
 * whether the box is one row and where the icon's top lies. Painting reads that stored icon
 * position, so it depends on an earlier applied pass, and looks up the tone's colours afresh.
 */
#include "core/widgets/tl_banner.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/wrap_layout.h"

#include <QPainter>

namespace talvio {

namespace {

constexpr int kBannerPadX = 16;
constexpr int kBannerPadY = 12;
constexpr int kBannerIconSize = 20;
constexpr int kBannerGap = 12;
constexpr int actionGap = 8;

}  // namespace

TlBannerToneLook bannerToneLook(TlBannerTone tone) {
  switch (tone) {
    case TlBannerTone::warning:
      return {ColorRole::warning100, ColorRole::warning, ColorRole::warning, tlIcon("alert-triangle")};
    case TlBannerTone::danger:
      return {ColorRole::danger100, ColorRole::danger, ColorRole::danger, tlIcon("alert-circle")};
    case TlBannerTone::success:
      return {ColorRole::success100, ColorRole::success, ColorRole::success, tlIcon("circle-check")};
    case TlBannerTone::info:
      return {ColorRole::brand100, ColorRole::brand600, ColorRole::brand700, tlIcon("info-circle")};
  }
  // Each enumerator returns from the switch, so this only serves a value outside the enum, which
  // then gets the info look.
  return {ColorRole::brand100, ColorRole::brand600, ColorRole::brand700, tlIcon("info-circle")};
}

TlBanner::TlBanner(TlBannerTone tone, QString message, std::optional<QString> title, std::vector<QWidget*> actions,
                   bool inlineWhenWide, QWidget* parent)
    : KitContainer(parent), tone_(tone), actions_(std::move(actions)), inlineWhenWide_(inlineWhenWide) {
  if (title) {
    title_ = new TlText(*title, TalvioTypography::strongBody(), ColorRole::ink, this);
  }
  message_ = new TlText(std::move(message), TalvioTypography::small().withHeight(20.0 / 13.0), ColorRole::ink, this);
  // Besides handing over ownership, reparenting makes each action's coordinates relative to the
  // banner, which arrange relies on. The pointers must not be null.
  for (QWidget* action : actions_) action->setParent(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleRole(QAccessible::Grouping);
  setLiveRegion(true);
  // Built last because it reads both text widgets. Title "Saved" with message "All done" gives
  // "Saved. All done"; without a title the message stands alone.
  setAccessibleName(title_ ? title_->text() + QStringLiteral(". ") + message_->text() : message_->text());
}

bool TlBanner::inlineAt(int width) const { return inlineWhenWide_ && !actions_.empty() && width >= inlineMinWidth; }

// Shared by measuring and placing so that the reported height and the real layout can't drift
// apart. It is const because heightForWidth needs it; the applied pass writes only the mutable
// members and the geometry of the child widgets. Example for a row 600 px wide with two actions of
// 80 px: the texts start at 16 + 20 + 12 = 48, 536 px remain, the actions take 80 + 80 + 8 = 168,
// and the texts get 536 - 12 - 168 = 356.
int TlBanner::arrange(int width, bool apply) const {
  const bool row = inlineAt(width);
  if (apply) inline_ = row;
  const int textLeft = kBannerPadX + kBannerIconSize + kBannerGap;
  int textsWidth = width - textLeft - kBannerPadX;
  int actionsWidth = 0;
  if (row) {
    for (QWidget* action : actions_) actionsWidth += action->sizeHint().width();
    // One gap fewer than there are actions. inlineAt has already ruled out an empty list, so the
    // unsigned subtraction can't wrap.
    actionsWidth += actionGap * int(actions_.size() - 1);
    textsWidth = std::max(0, textsWidth - kBannerGap - actionsWidth);
  }
  // A stacked banner narrower than 64 px would otherwise pass a negative width to the texts.
  textsWidth = std::max(0, textsWidth);
  const int titleHeight = title_ ? title_->heightForWidth(textsWidth) : 0;
  const int messageHeight = message_->heightForWidth(textsWidth);
  const int textsHeight = titleHeight + messageHeight;

  if (row) {
    int actionsHeight = 0;
    for (QWidget* action : actions_) actionsHeight = std::max(actionsHeight, action->sizeHint().height());
    // The tallest of texts, actions and icon sets the row's height, and the other parts are
    // centred in it. With texts 40 px high and lower actions, the icon's top is 12 + (40 - 20) / 2
    // = 22.
    const int height = std::max({textsHeight, actionsHeight, kBannerIconSize});
    if (apply) {
      iconTop_ = kBannerPadY + (height - kBannerIconSize) / 2;
      const int textsTop = kBannerPadY + (height - textsHeight) / 2;
      if (title_) title_->setGeometry(textLeft, textsTop, textsWidth, titleHeight);
      message_->setGeometry(textLeft, textsTop + titleHeight, textsWidth, messageHeight);
      // The rectangle is exactly as wide as the summed size hints plus gaps. This call settles the
      // horizontal positions; the loop after it overrides only the vertical ones, so it has to run
      // second.
      wrapWidgets(actions_, QRect(width - kBannerPadX - actionsWidth, kBannerPadY, actionsWidth, height), actionGap, actionGap,
                  Qt::AlignRight, true);
      // Centre the action line vertically in the row.
      for (QWidget* action : actions_) action->move(action->x(), kBannerPadY + (height - action->height()) / 2);
    }
    return kBannerPadY + height + kBannerPadY;
  }

  int y = kBannerPadY;
  if (apply) {
    // The extra pixel is counted again in the returned height, so change both together.
    iconTop_ = kBannerPadY + 1;
    if (title_) title_->setGeometry(textLeft, y, textsWidth, titleHeight);
    message_->setGeometry(textLeft, y + titleHeight, textsWidth, messageHeight);
  }
  y += textsHeight;
  if (!actions_.empty()) {
    y += actionGap;
    // Starts at the texts' left edge, not under the icon. The rectangle's height is 0 because the
    // height is what this call returns, and it is added to y in both passes.
    y += wrapWidgets(actions_, QRect(textLeft, y, textsWidth, 0), actionGap, actionGap, Qt::AlignLeft, apply);
  }
  // The icon can reach lower than a short text, so the content ends at whichever is lower. The
  // smallest result is 12 + 1 + 20 + 12 = 45.
  return std::max(y, kBannerPadY + 1 + kBannerIconSize) + kBannerPadY;
}

int TlBanner::heightForWidth(int width) const { return arrange(width, false); }

QSize TlBanner::sizeHint() const {
  // This assumed width is below inlineMinWidth, so the hint describes the stacked form even for a
  // banner that turns into a row when wide.
  const int width = 360;
  return {width, heightForWidth(width)};
}

// Room for the icon and its paddings only: 64 by 44 px, with no width reserved for the texts.
QSize TlBanner::minimumSizeHint() const { return {kBannerPadX * 2 + kBannerIconSize + kBannerGap, kBannerPadY * 2 + kBannerIconSize}; }

void TlBanner::resizeEvent(QResizeEvent* event) {
  KitContainer::resizeEvent(event);
  arrange(width(), true);
}

void TlBanner::showEvent(QShowEvent* event) {
  // Repeats the layout on show, so size hints that changed without a resize are taken into
  // account.
  arrange(width(), true);
  KitContainer::showEvent(event);
}

void TlBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto c = TalvioColorsContext::colors(this);
  const auto look = bannerToneLook(tone_);
  painter.setPen(QPen(c.role(look.border), 1));
  painter.setBrush(c.role(look.background));
  // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole stroke inside the
  // widget. Radius 9.5 on that path gives an outer radius of 10.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
  TalvioIcons::paint(painter, QRectF(kBannerPadX, iconTop_, kBannerIconSize, kBannerIconSize), look.glyph, c.role(look.icon), kBannerIconSize);
}

}  // namespace talvio
