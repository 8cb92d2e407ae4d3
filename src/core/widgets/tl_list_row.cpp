/*
 * Paints a settings row by hand in one widget and measures it with the same arithmetic. textSpan()
 * works out what the icon and the trailing parts leave for the texts, and heightForWidth() and
 * paintEvent() both use it, so the height fits the wrapped texts. paintEvent() places the trailing
 * parts by the same steps as textSpan(), so the two must be changed together.
 */
#include "core/widgets/tl_list_row.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/text_block.h"
#include "core/widgets/tl_marks.h"

#include <QPainter>

#include <cmath>

namespace talvio {

namespace {

constexpr int minHeight = 56;
constexpr int kListRowIconSize = 20;
constexpr int kListRowGap = 12;

TextBlock textBlock(const QString& text, const TextStyle& style, double width) {
  TextBlock block(text, style);
  block.layout(width);
  return block;
}

}  // namespace

TlListRow::TlListRow(Params params, std::function<void()> onTap, QWidget* parent)
    : TlTapTarget(parent), params_(std::move(params)) {
  setOnTap(std::move(onTap));
  // Vertically fixed, so a layout gives the row the height its texts need and doesn't stretch it.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// At width 360 with only an icon and a chevron, left is 16 + 20 + 12 = 48 and right is 360 - 12 -
// 20 - 12 = 316, leaving 268 for the texts.
std::pair<double, double> TlListRow::textSpan(double width) const {
  double left = 16;
  if (!params_.icon.isEmpty()) left += kListRowIconSize + kListRowGap;
  double right = width - (showsChevron() ? 12 : 16);
  if (showsChevron()) right -= kListRowIconSize + kListRowGap;
  if (params_.selected) right -= TlRadioMark::side(this) + kListRowGap;
  if (params_.value) right -= textWidth(*params_.value, TalvioTypography::body().tabular()) + kListRowGap;
  // When the trailing parts use up the room, the span shrinks to zero width and doesn't turn
  // negative.
  return {left, std::max(left, right)};
}

// If the title is 24 high and the subtitle 18, the row is 24 + 18 + 16 = 58; a title of 24 alone
// gets the minimum of 56.
int TlListRow::heightForWidth(int width) const {
  const auto [left, right] = textSpan(width);
  double texts = textBlock(params_.title, TalvioTypography::body(), right - left).size().height();
  if (params_.subtitle) texts += textBlock(*params_.subtitle, TalvioTypography::small(), right - left).size().height();
  const double insets = params_.subtitle ? 16 : 0;
  return std::max(minHeight, int(std::ceil(texts + insets)));
}

QSize TlListRow::sizeHint() const { return {360, heightForWidth(360)}; }

void TlListRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintHighlight(painter, QRectF(rect()));
  const auto c = colors();
  const double cy = height() / 2.0;
  const QColor titleColor = params_.destructive ? c.danger : c.ink;
  if (!params_.icon.isEmpty()) {
    TalvioIcons::paint(painter, QRectF(16, cy - kListRowIconSize / 2.0, kListRowIconSize, kListRowIconSize), params_.icon,
                       params_.destructive ? c.danger : c.inkMuted, kListRowIconSize);
  }
  const auto [left, right] = textSpan(width());
  const TextBlock title = textBlock(params_.title, TalvioTypography::body(), right - left);
  double textsHeight = title.size().height();
  std::optional<TextBlock> subtitle;
  if (params_.subtitle) {
    subtitle = textBlock(*params_.subtitle, TalvioTypography::small(), right - left);
    textsHeight += subtitle->size().height();
  }
  const double top = cy - textsHeight / 2;
  title.draw(painter, QPointF(left, top), titleColor);
  if (subtitle) subtitle->draw(painter, QPointF(left, top + title.size().height()), c.inkMuted);

  // x walks from the right edge towards the left. Each part moves it by its own width, draws
  // there, then leaves a gap for the next.
  double x = width() - (showsChevron() ? 12 : 16);
  if (showsChevron()) {
    x -= kListRowIconSize;
    TalvioIcons::paint(painter, QRectF(x, cy - kListRowIconSize / 2.0, kListRowIconSize, kListRowIconSize), tlIcon("chevron-right"),
                       c.inkMuted, kListRowIconSize);
    x -= kListRowGap;
  }
  if (params_.selected) {
    const int side = TlRadioMark::side(this);
    x -= side;
    TlRadioMark::paint(painter, QPointF(x + side / 2.0, cy), side, *params_.selected, c);
    x -= kListRowGap;
  }
  if (params_.value) {
    const TextStyle style = TalvioTypography::body().tabular();
    const double w = textWidth(*params_.value, style);
    x -= w;
    drawTextLine(painter, QRectF(x, 0, w + 1, height()), *params_.value, style, c.inkMuted);
  }
}

QAccessible::Role TlListRow::accessibleRole() const {
  // Tests whether `selected` was given, not its value, so an unchosen row is a radio button too.
  if (params_.selected) return QAccessible::RadioButton;
  return interactive() ? QAccessible::Button : QAccessible::StaticText;
}

QString TlListRow::accessibleLabel() const {
  // An accessible name set on the widget wins over the text built from title and subtitle.
  if (!accessibleName().isEmpty()) return accessibleName();
  return params_.subtitle ? params_.title + QStringLiteral(", ") + *params_.subtitle : params_.title;
}

QAccessible::State TlListRow::accessibleState() const {
  QAccessible::State state = TlTapTarget::accessibleState();
  if (params_.selected) {
    state.checkable = true;
    state.checked = *params_.selected;
  }
  return state;
}

}  // namespace talvio
