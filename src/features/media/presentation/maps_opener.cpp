/*
 * Hands a location's coordinates to the maps launcher held by the container and shows a note when
 * the launcher reports that it opened nothing.
 */
#include "features/media/presentation/maps_opener.h"

#include "core/di/provider_container.h"
#include "core/widgets/snack_bar_messenger.h"
#include "features/media/application/maps_links.h"
#include "features/messages/presentation/message_notes.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"

namespace talvio {

void openLocationInMaps(QWidget* context, ProviderContainer& container, const LocationContent& location) {
  const std::shared_ptr<MapsLauncher> launcher = container.read(mapsLauncherProvider);
  if (launcher->open(location.latitude, location.longitude)) return;
  // Messenger and texts are both looked up through the widget, so without one the failure passes
  // silently.
  if (context)
    showMessageNote(SnackBarMessenger::of(context), AppLocalizations::ofOrEnglish(context).mediaScreen().noMapsApp());
}

}  // namespace talvio
