#pragma once

#include "features/messages/domain/message_content.h"

class QWidget;

namespace talvio {

class ProviderContainer;

// Opens the place in an outside maps application; when none could, says so
// on the nearest messenger of `context`.
void openLocationInMaps(QWidget* context, ProviderContainer& container, const LocationContent& location);

}  // namespace talvio
