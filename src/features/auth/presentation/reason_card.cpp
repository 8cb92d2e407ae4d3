/*
 * Shows a small label with the reason under it on a painted card. There is no layout object:
 * heightForWidth() adds up the same paddings, gap and text heights that resizeEvent() uses to
 * place the two texts, so a change to one must be made in the other.
 */
#include "features/auth/presentation/reason_card.h"

#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_text.h"
#include "features/auth/presentation/auth_card_surface.h"
#include "l10n/app_localizations.h"

#include <QPainter>

#include <algorithm>

namespace talvio {

namespace {

constexpr int kReasonCardPadX = 16;
constexpr int kReasonCardPadY = 12;
constexpr int kReasonCardGap = 4;

}  // namespace

ReasonCard::ReasonCard(QString reason, QWidget* parent) : KitWidget(parent) {
  setKey(QStringLiteral("blocked.reason"));
  label_ = new TlText(AppLocalizations::ofOrEnglish(this).blockedReasonLabel(),
                      TalvioTypography::small().withWeight(600), ColorRole::inkMuted, this);
  // The administrator's words, drawn as plain text.
  text_ = new TlText(std::move(reason), TalvioTypography::body(), ColorRole::ink, this);
  // Layouts ask for heightForWidth() only when the policy has this flag.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QString ReasonCard::reason() const { return text_->text(); }

int ReasonCard::heightForWidth(int width) const {
  // Keeps the width positive: a card 20 px wide would leave 20 - 32 = -12, which becomes 1.
  const int inner = std::max(1, width - 2 * kReasonCardPadX);
  // With a label 18 px high and a text of 40, this gives 12 + 18 + 4 + 40 + 12 = 86.
  return kReasonCardPadY + label_->heightForWidth(inner) + kReasonCardGap + text_->heightForWidth(inner) + kReasonCardPadY;
}

QSize ReasonCard::sizeHint() const {
  const int width = std::max(label_->sizeHint().width(), text_->sizeHint().width()) + 2 * kReasonCardPadX;
  return {width, heightForWidth(width)};
}

// The card may shrink to 72 px wide, but its minimum height is worked out at 232 px, since
// wrapping at 72 could demand a very tall card.
QSize ReasonCard::minimumSizeHint() const { return {2 * kReasonCardPadX + 40, heightForWidth(2 * kReasonCardPadX + 200)}; }

QString ReasonCard::accessibleLabel() const { return label_->text() + QStringLiteral(": ") + text_->text(); }

void ReasonCard::resizeEvent(QResizeEvent*) {
  const int inner = std::max(1, width() - 2 * kReasonCardPadX);
  const int labelHeight = label_->heightForWidth(inner);
  label_->setGeometry(kReasonCardPadX, kReasonCardPadY, inner, labelHeight);
  text_->setGeometry(kReasonCardPadX, kReasonCardPadY + labelHeight + kReasonCardGap, inner, text_->heightForWidth(inner));
}

void ReasonCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintAuthCard(painter, rect(), colors());
}

}  // namespace talvio
