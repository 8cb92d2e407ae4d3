/*
 * Draws a fixed set of placeholder rows, each a circle with two bars beside it, to stand in for
 * people rows. The paint handler asks row() for the geometry of each index, and row() derives it
 * from the density, the current width and a repeating table of bar widths. Nothing is cached, so a
 * resize or a change of layout direction needs only a repaint.
 */
#include "core/widgets/tl_people_skeleton.h"

#include "core/widgets/tl_avatar.h"
#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"

#include <QPainter>

#include <algorithm>

namespace talvio {

namespace {

constexpr double kPeopleSkeletonInsetH = 16;
constexpr double kPeopleSkeletonGap = 12;
constexpr double kFirstBar = 12;
constexpr double kSecondBar = 10;
constexpr double kBarGap = 8;

int circleDiameter(TlPersonRowDensity density) {
  return TlAvatar::diameter(density == TlPersonRowDensity::compact ? TlAvatarSize::sm : TlAvatarSize::md);
}

}  // namespace

TlPeopleSkeleton::TlPeopleSkeleton(TlPersonRowDensity density, QWidget* parent) : KitWidget(parent), density_(density) {
  setLiveRegion(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

std::pair<int, int> TlPeopleSkeleton::barWidths(int index) {
  static constexpr std::pair<int, int> widths[] = {{120, 150}, {96, 120}, {140, 100}, {88, 140}, {128, 90}, {104, 130}};
  // Adding 6 before the second remainder keeps negative indexes in range: -1 gives 5 and 7 gives
  // 1.
  return widths[((index % 6) + 6) % 6];
}

int TlPeopleSkeleton::rowHeight() const {
  // The circle and 8 px insets, at least the density's row height.
  return std::max(TlPersonRow::minimumHeight(density_), circleDiameter(density_) + 16);
}

TlPeopleSkeleton::Row TlPeopleSkeleton::row(int index) const {
  const double d = circleDiameter(density_);
  const double top = index * rowHeight();
  const double mid = top + rowHeight() / 2.0;
  const double columnX = kPeopleSkeletonInsetH + d + kPeopleSkeletonGap;
  // Clamped at 0, so a widget narrower than the insets and circle gets empty bars instead of
  // negative widths.
  const double column = std::max(0.0, width() - columnX - kPeopleSkeletonInsetH);
  const auto [first, second] = barWidths(index);
  // The bars and their gap are 12 + 8 + 10 = 30 px high, so they start 15 px above the row's
  // middle. In a 64 px row 1 the middle is 96 and the bars start at 81 and 101.
  const double barsTop = mid - (kFirstBar + kBarGap + kSecondBar) / 2;
  Row r{QRectF(kPeopleSkeletonInsetH, mid - d / 2, d, d), QRectF(columnX, barsTop, std::min<double>(first, column), kFirstBar),
        QRectF(columnX, barsTop + kFirstBar + kBarGap, std::min<double>(second, column), kSecondBar)};
  if (layoutDirection() == Qt::RightToLeft) {
    // Mirrors each shape about the widget's middle: what ended at x = 60 in a 320 px widget now
    // starts at 260.
    for (QRectF* rect : {&r.circle, &r.first, &r.second}) rect->moveLeft(width() - rect->right());
  }
  return r;
}

QSize TlPeopleSkeleton::sizeHint() const { return {320, rowCount * rowHeight()}; }

QString TlPeopleSkeleton::accessibleLabel() const { return AppLocalizations::ofOrEnglish(this).kit().pickerLoading(); }

void TlPeopleSkeleton::paintEvent(QPaintEvent*) {
  const auto c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), c.surface);
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.border);
  for (int i = 0; i < rowCount; ++i) {
    const Row r = row(i);
    painter.drawEllipse(r.circle);
    painter.drawRoundedRect(r.first, 4, 4);
    painter.drawRoundedRect(r.second, 4, 4);
  }
}

}  // namespace talvio
