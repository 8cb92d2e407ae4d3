/*
 * Shows a line about the connection above or beside other content and hides itself when there is
 * nothing to say. A status from the container goes through lookFor to a look, and showLook then
 * rebuilds the line from scratch. The offline icon is not a child widget: showLook leaves a gap
 * for it and paintEvent draws it there, so the two must agree on size and place.
 */
#include "features/chats/presentation/chat_list/chat_list_connection_banner.h"

#include "core/di/api_providers.h"
#include "core/theme/talvio_colors.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/layout_clearing.h"
#include "core/widgets/tl_dots_text.h"
#include "core/widgets/tl_spinner.h"
#include "core/widgets/tl_text.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace talvio {

QString chatListTitleFor(ConnectionStatus status, const AppLocalizations& texts) {
  return status == ConnectionStatus::online ? texts.chats().chatsTitle() : texts.chats().chatsConnecting();
}

ChatListConnectionBanner::Look ChatListConnectionBanner::lookFor(ConnectionStatus status, bool twoPane) {
  switch (status) {
    case ConnectionStatus::online:
      return Look::none;
    case ConnectionStatus::connecting:
      // One pane shows no line while connecting; chatListTitleFor gives the connecting text for
      // the title in that status.
      return twoPane ? Look::busy : Look::none;
    case ConnectionStatus::offline:
      break;
  }
  // Offline ends up here, so two panes show the same busy line for offline as for connecting, and
  // only one pane gets the offline text.
  return twoPane ? Look::busy : Look::offline;
}

ChatListConnectionBanner::ChatListConnectionBanner(ProviderContainer& container, bool twoPane, QWidget* parent)
    : KitWidget(parent), twoPane_(twoPane) {
  setObjectName(QStringLiteral("chatList.offlineBanner"));
  setLayout(new QHBoxLayout);
  layout()->setContentsMargins(16, 8, 16, 8);
  static_cast<QHBoxLayout*>(layout())->setSpacing(8);
  // Starts hidden, so the line takes no room until a look needs it.
  QWidget::hide();
  lifetime_ += container.listen(
      connectionStatusProvider,
      [this](const AsyncValue<ConnectionStatus>& status) {
        // While the status has no value yet, the current look stays as it is.
        if (const auto* value = status.valueOrNull()) showLook(lookFor(*value, twoPane_));
      },
      true);
  // The look is still none if no value has come so far, but also if the value called for no line.
  // The monitor's own status settles it either way.
  if (look_ == Look::none) showLook(lookFor(container.read(connectionMonitorProvider)->status(), twoPane_));
}

void ChatListConnectionBanner::showLook(Look look) {
  look_ = look;
  // The old line goes first, or a change from busy to offline would put the new text next to the
  // spinner.
  clearLayout(layout());
  setVisible(look != Look::none);
  // With no look the banner is hidden and its layout stays empty; the accessible name keeps its
  // last text.
  if (look == Look::none) return;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  if (look == Look::busy) {
    layout()->addWidget(new TlSpinner(16));
    auto* text = new TlDotsText(texts.chats().chatsConnecting());
    text->setTrailing(texts.chats().chatListBannerConnectingTail());
    text->setStyle(TalvioTypography::small());
    text->setSemanticsLabel(texts.chats().chatListBannerConnectingSpoken());
    layout()->addWidget(text);
  } else {
    // Room for the no-connection icon, painted in paintEvent.
    static_cast<QHBoxLayout*>(layout())->addSpacing(16);
    layout()->addWidget(
        new TlText(texts.chats().chatListBannerOffline(), TalvioTypography::small(), ColorRole::inkMuted));
  }
  setAccessibleName(look == Look::busy ? texts.chats().chatListBannerConnectingSpoken()
                                       : texts.chats().chatListBannerOffline());
  // The stretch takes up the spare width, which keeps the text beside its icon or spinner at the
  // start of the line.
  static_cast<QHBoxLayout*>(layout())->addStretch();
}

void ChatListConnectionBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), colors().surfaceSunken);
  // The x of 16 is the layout's left margin, and the width of 16 fills the spacing added in
  // showLook. At a height of 36 the icon's top is at (36 - 16) / 2 = 10; dividing by 2.0 keeps the
  // half pixel of an odd height.
  if (look_ == Look::offline)
    TalvioIcons::paint(painter, QRectF(16, (height() - 16) / 2.0, 16, 16), tlIcon("wifi-off"),
                       colors().inkMuted, 16);
}

}  // namespace talvio
