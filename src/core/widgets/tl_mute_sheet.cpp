/*
 * Builds the mute choice as a bottom sheet whose single page sits in a scroll view. It keeps no
 * current choice: a tap on an option closes the route with that option's value, and Cancel closes
 * it with an empty result. Placement and painting are left to the shared bottom sheet helpers.
 */
#include "core/widgets/tl_mute_sheet.h"

#include "core/theme/theme_scope.h"
#include "core/widgets/tl_bottom_sheet.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_mute_option.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text.h"
#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"

#include <QVBoxLayout>

namespace talvio {

TlMuteSheet::TlMuteSheet(const QString& title, MuteDuration initial, QWidget* parent) : TlRouteContent(parent) {
  setObjectName(QStringLiteral("muteSheet"));
  setAccessibleRole(QAccessible::Dialog);
  setAccessibleName(title);
  const KitTexts& words = AppLocalizations::ofOrEnglish(parent).kit();
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  // No on-screen keyboard or bottom inset on desktop: the bottom padding is 24.
  column->setContentsMargins(16, 12, 16, 24);
  column->setSpacing(0);
  column->addWidget(new TlSheetHandle(page), 0, Qt::AlignHCenter);
  column->addSpacing(12);
  auto* heading = new TlText(title, TalvioTypography::heading().withHeight(25.0 / 17.0), ColorRole::ink, page);
  heading->setHeading(true);
  column->addWidget(heading);
  column->addSpacing(4);
  column->addWidget(new TlText(words.muteNote(), TalvioTypography::small(), ColorRole::inkMuted, page));
  for (MuteDuration value : allMuteDurations) {
    column->addSpacing(12);
    // Created without a callback because the callback needs the row's own pointer. No row asks for
    // the focus, so TlModalRoute::open() gives it to the first control that accepts it.
    auto* option = new MuteOption(value, value == initial, {}, false, page);
    // The integer is what showTlMuteChoice() casts back to a duration.
    option->setOnTap([option, value] { TlModalRoute::closeFrom(option, int(value)); });
    column->addWidget(option);
  }
  column->addSpacing(12);
  auto* cancel = new TlButton(words.cancel(), {}, TlButtonVariant::secondary, TlButtonSize::large, page);
  cancel->setKey(QStringLiteral("muteSheet.cancel"));
  cancel->setFullWidth(true);
  cancel->setOnPressed([cancel] { TlModalRoute::closeFrom(cancel, {}); });
  column->addWidget(cancel);
  scroll_ = new TlScrollView(this);
  scroll_->setPage(page);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll_);
}

// The scrolled page is passed rather than the sheet, so the placement works from the content
// itself. The route asks again whenever the window is resized.
QRect TlMuteSheet::placeIn(const QSize& window) const { return bottomSheetPlacement(*scroll_->page(), window); }

void TlMuteSheet::paintEvent(QPaintEvent*) { paintBottomSheet(*this, TalvioColorsContext::colors(this).surface); }

}  // namespace talvio
