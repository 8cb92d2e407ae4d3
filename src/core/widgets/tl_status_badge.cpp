/*
 * Paints a pill with a dot and one line of text, both in the ink colour of a tone. The status
 * constructors turn a status into a word and a tone through accountStatus or deviceStatus, then
 * delegate to the constructor that takes both. The word is fixed at construction, while the
 * colours are read from the theme at each paint.
 */
#include "core/widgets/tl_status_badge.h"

#include "core/theme/text_block.h"
#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"

#include <QPainter>

#include <cmath>

namespace talvio {

namespace {

constexpr int kStatusBadgePadding = 8;
constexpr int kStatusBadgeDot = 8;
constexpr int kStatusBadgeGap = 6;

std::pair<QString, TlBadgeTone> accountStatus(TlAccountStatus status, const KitTexts& words) {
  switch (status) {
    case TlAccountStatus::active:
      return {words.statusActive(), TlBadgeTone::success};
    case TlAccountStatus::pendingApproval:
      return {words.statusPendingApproval(), TlBadgeTone::warning};
    case TlAccountStatus::notSignedIn:
      return {words.statusNotSignedIn(), TlBadgeTone::warning};
    case TlAccountStatus::suspended:
      return {words.statusSuspended(), TlBadgeTone::danger};
    case TlAccountStatus::deactivated:
      return {words.statusDeactivated(), TlBadgeTone::neutral};
  }
  // Not reached for a named status; any other value would give an empty label and the enum's first
  // tone, success.
  return {};
}

// Whatever is not thisDevice counts as pending approval, with the same word and tone as for
// accounts.
std::pair<QString, TlBadgeTone> deviceStatus(TlDeviceStatus status, const KitTexts& words) {
  if (status == TlDeviceStatus::thisDevice) return {words.statusThisDevice(), TlBadgeTone::info};
  return {words.statusPendingApproval(), TlBadgeTone::warning};
}

}  // namespace

TlStatusBadge::TlStatusBadge(QString label, TlBadgeTone tone, QWidget* parent)
    : KitWidget(parent), text_(std::move(label)), tone_(tone) {
  // Maximum keeps a layout from stretching the pill past its text; it may still shrink towards
  // minimumSizeHint.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// The status is mapped twice because the delegated constructor takes the word and the tone as
// separate arguments. The language comes from the parent, as the badge itself is not built yet.
TlStatusBadge::TlStatusBadge(TlAccountStatus status, QWidget* parent)
    : TlStatusBadge(accountStatus(status, AppLocalizations::ofOrEnglish(parent).kit()).first,
                    accountStatus(status, AppLocalizations::ofOrEnglish(parent).kit()).second, parent) {}

TlStatusBadge::TlStatusBadge(TlDeviceStatus status, QWidget* parent)
    : TlStatusBadge(deviceStatus(status, AppLocalizations::ofOrEnglish(parent).kit()).first,
                    deviceStatus(status, AppLocalizations::ofOrEnglish(parent).kit()).second, parent) {}

QColor TlStatusBadge::pillColor(const TalvioColors& c, TlBadgeTone tone) {
  switch (tone) {
    case TlBadgeTone::success:
      return c.success100;
    case TlBadgeTone::warning:
      return c.warning100;
    case TlBadgeTone::danger:
      return c.danger100;
    case TlBadgeTone::neutral:
      return c.surfaceSunken;
    case TlBadgeTone::info:
      return c.brand100;
  }
  return c.surfaceSunken;
}

// Pairs with pillColor: a new tone needs a case in both, or it falls back to the neutral colours.
QColor TlStatusBadge::inkColor(const TalvioColors& c, TlBadgeTone tone) {
  switch (tone) {
    case TlBadgeTone::success:
      return c.success;
    case TlBadgeTone::warning:
      return c.warning;
    case TlBadgeTone::danger:
      return c.danger;
    case TlBadgeTone::neutral:
      return c.inkMuted;
    case TlBadgeTone::info:
      return c.brand700;
  }
  return c.inkMuted;
}

QSize TlStatusBadge::sizeHint() const {
  // 30 px go to insets, dot and gap, and the sum is rounded up: a word 41.2 px wide gives 72.
  const double width = 2 * kStatusBadgePadding + kStatusBadgeDot + kStatusBadgeGap + textWidth(text_, TalvioTypography::caption());
  return {int(std::ceil(width)), 24};
}

// Leaves no room for the text, so a narrow layout can squeeze the pill down to its dot.
QSize TlStatusBadge::minimumSizeHint() const { return {2 * kStatusBadgePadding + kStatusBadgeDot + kStatusBadgeGap, 24}; }

void TlStatusBadge::paintEvent(QPaintEvent*) {
  const auto c = colors();
  const QColor ink = inkColor(c, tone_);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(pillColor(c, tone_));
  // Half the shorter side makes the ends full half circles: 12 for a pill of 72 × 24.
  const double radius = std::min(width(), height()) / 2.0;
  painter.drawRoundedRect(rect(), radius, radius);
  const double cy = height() / 2.0;
  painter.setBrush(ink);
  painter.drawEllipse(QRectF(kStatusBadgePadding, cy - kStatusBadgeDot / 2.0, kStatusBadgeDot, kStatusBadgeDot));
  const double textLeft = kStatusBadgePadding + kStatusBadgeDot + kStatusBadgeGap;
  drawTextLine(painter, QRectF(textLeft, 0, width() - textLeft - kStatusBadgePadding, height()), text_, TalvioTypography::caption(),
               ink);
}

}  // namespace talvio
