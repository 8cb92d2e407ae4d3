/*
 * Shows the mute choice in a modal route and turns the route's untyped result into an optional
 * duration.
 */
#include "core/widgets/tl_mute_choice.h"

#include "core/domain/width_class.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_mute_dialog.h"
#include "core/widgets/tl_mute_sheet.h"
#include "core/widgets/tl_opener_notes.h"
#include "l10n/app_localizations.h"

namespace talvio {

QCoro::Task<std::optional<MuteDuration>> showTlMuteChoice(QWidget* opener, QString chatName) {
  const QString title = AppLocalizations::ofOrEnglish(opener).muteSheetTitle(chatName);
  const bool twoPane = WidthClassContext::isTwoPane(*opener);
  ContentBuilder builder = [title, twoPane]() -> QWidget* {
    if (twoPane) return new TlMuteDialog(title, MuteDuration::forever);
    return new TlMuteSheet(title, MuteDuration::forever);
  };
  // The builder runs at once; the wrapper attaches the opener's messenger to the content it
  // returns.
  auto* route = TlModalRoute::open(opener, withOpenerNotes(opener, std::move(builder))());
  const QVariant result = co_await route->result();
  // Dismissal gives an invalid variant, so a duration whose integer value is 0 still counts as an
  // answer.
  if (!result.isValid()) co_return std::nullopt;
  co_return static_cast<MuteDuration>(result.toInt());
}

}  // namespace talvio
