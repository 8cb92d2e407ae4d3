#pragma once

#include "features/media/application/media_preview_controller.h"

#include <QString>

#include <optional>
#include <utility>

namespace talvio {

class TlText;

// The preview's note in its text (hidden when there is none), under the
// note's key and announced as it shows.
void showPreviewNote(TlText& text, const std::optional<std::pair<QString, QString>>& note);
// The caption counter in its text (hidden when there is none): muted, then
// semi-bold in the danger colour and announced once the caption is full.
void showPreviewCounter(TlText& text, const std::optional<PreviewCaptionCounter>& counter);

}  // namespace talvio
