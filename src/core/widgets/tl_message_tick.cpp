/*
 * Turns a delivery state into its spoken label and its drawn mark. While sending, a child clock
 * made in the constructor does the drawing and paintEvent only hands it the current colour; the
 * other states paint an icon directly. The state is fixed at construction, so a new state needs a
 * new mark.
 */
#include "core/widgets/tl_message_tick.h"

#include "core/theme/talvio_icons.h"
#include "core/widgets/tl_sending_clock.h"
#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"

#include <QPainter>

namespace talvio {

QString tickLabel(TlMessageTick tick, const AppLocalizations& texts) {
  const KitTexts& words = texts.kit();
  switch (tick) {
    case TlMessageTick::sending:
      return words.tickSending();
    case TlMessageTick::sent:
      return words.tickSent();
    case TlMessageTick::read:
      return words.tickRead();
    case TlMessageTick::failed:
      return words.tickNotSent();
  }
  // Reached only by a value outside the enumerators, since every case above returns.
  return {};
}

QString TlMessageTickMark::iconName(TlMessageTick tick) {
  switch (tick) {
    case TlMessageTick::sending:
      return {};
    case TlMessageTick::sent:
      return tlIcon("check");
    case TlMessageTick::read:
      return tlIcon("checks");
    case TlMessageTick::failed:
      return tlIcon("alert-circle");
  }
  return {};
}

TlMessageTickMark::TlMessageTickMark(TlMessageTick tick, QColor color, QWidget* parent)
    : KitWidget(parent), tick_(tick), color_(color) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFixedSize(markSize, markSize);
  if (tick_ == TlMessageTick::sending) {
    clock_ = new TlSendingClock(color_, this);
    clock_->setKey(QStringLiteral("message.tick.sending"));
    clock_->setGeometry(0, 0, markSize, markSize);
  }
}

TlMessageTickMark::TlMessageTickMark(TlMessageTick tick, ColorRole role, QWidget* parent)
    : TlMessageTickMark(tick, talvioLightColors().role(role), parent) {
  role_ = role;
}

QColor TlMessageTickMark::color() const { return role_ ? colors().role(*role_) : color_; }

void TlMessageTickMark::paintEvent(QPaintEvent*) {
  if (clock_) {
    // The clock paints itself after this; it follows the theme from here.
    clock_->setColor(color());
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  TalvioIcons::paint(painter, QRectF(rect()), iconName(tick_), color(), markSize);
}

}  // namespace talvio
