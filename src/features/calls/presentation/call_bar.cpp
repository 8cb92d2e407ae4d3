/*
 * Shows a bar for a call that can be minimised and leads back to that call when pressed. Changes
 * from the call controller go through follow, which stores the label and shows or hides the bar;
 * painting and accessibility then work from the stored label. Mouse, keyboard and accessible press
 * all end in returnToCall.
 */
#include "features/calls/presentation/call_bar.h"

#include "core/di/di.h"
#include "core/theme/talvio_colors.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/focus_ring.h"
#include "features/calls/application/call_actions.h"
#include "features/calls/application/call_providers.h"
#include "l10n/app_localizations.h"

#include <QKeyEvent>
#include <QPainter>

namespace talvio {

CallBar::CallBar(ProviderContainer& container, QWidget* parent) : KitWidget(parent), container_(container) {
  setKey(QStringLiteral("call.bar"));
  setMinimumHeight(36);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  new FocusRing(this, FocusRingOptions{.radius = 0, .inset = true});
  hide();
  // Without calls the bar never subscribes, and so stays hidden as set above.
  if (!container_.read(callsAvailableProvider)) return;
  lifetime_ += container_.listen(
      callControllerProvider, [this](const std::optional<Call>& call) { follow(call); }, true);
}

QString CallBar::labelFor(const Call& call, const AppLocalizations& texts) {
  // The timer needs both a connection time and one of these phases, so a call that is reconnecting
  // keeps its running time, while one that has not connected yet shows the name alone.
  const bool timed = call.connectedAt && (call.phase.is<CallConnecting>() || call.phase.is<CallConnected>() ||
                                          call.phase.is<CallReconnecting>());
  return timed ? texts.callBarDesktop(call.peer.name, formatCallTimer(call.elapsed))
               : texts.callBarDesktopUntimed(call.peer.name);
}

void CallBar::follow(const std::optional<Call>& call) {
  // An empty label stands for "no call to return to", which accessiblePress relies on; label and
  // visibility must therefore change together.
  const bool shown = call && call->phase.canMinimise();
  label_ = shown ? labelFor(*call, texts()) : QString();
  setVisible(shown);
  update();
  notifyAccessibleChange();
}

bool CallBar::accessiblePress() {
  if (label_.isEmpty()) return false;
  returnToCall(container_);
  return true;
}

void CallBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TalvioColors c = TalvioColorsContext::colors(this);
  painter.fillRect(rect(), c.success);
  QFont font = TalvioTypography::small().tabular().font();
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const int iconSize = 16;
  const int gap = 8;
  // The text gets what is left after 48 pixels of margin, the icon and the gap: a bar 400 wide
  // leaves 400 - 48 - 16 - 8 = 328. The lower bound of 0 keeps a very narrow bar from asking for a
  // negative width.
  const QString text = metrics.elidedText(label_, Qt::ElideRight, std::max(0, width() - 48 - iconSize - gap));
  const int total = iconSize + gap + metrics.horizontalAdvance(text);
  // Icon and text are centred as one block: with a text of 100 in a bar of 400, total is 124, the
  // icon starts at 138 and the text at 162.
  const int left = (width() - total) / 2;
  TalvioIcons::paint(painter, QRectF(left, (height() - iconSize) / 2.0, iconSize, iconSize), tlIcon("phone"),
                     c.surface, iconSize);
  painter.setPen(c.surface);
  // The rectangle reaches past the right edge, which does no harm because the text was already
  // shortened to fit.
  painter.drawText(QRect(left + iconSize + gap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

void CallBar::mouseReleaseEvent(QMouseEvent*) { returnToCall(container_); }

void CallBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Space || event->key() == Qt::Key_Enter) {
    returnToCall(container_);
    return;
  }
  // Other keys go on to the base class, so that its own key handling still works.
  KitWidget::keyPressEvent(event);
}

}  // namespace talvio
