/*
 * Fills a preview's text widgets from optional values, hiding the widget when there is no value
 * and leaving its old text in place.
 */
#include "features/media/presentation/preview_notes.h"

#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_text.h"

namespace talvio {

void showPreviewNote(TlText& text, const std::optional<std::pair<QString, QString>>& note) {
  text.setLiveRegion(true);
  text.setVisible(note.has_value());
  if (!note) return;
  text.setKey(note->first);
  text.setText(note->second);
}

void showPreviewCounter(TlText& text, const std::optional<PreviewCaptionCounter>& counter) {
  text.setKey(QStringLiteral("preview.counter"));
  text.setAlignment(Qt::AlignRight);
  text.setVisible(counter.has_value());
  if (!counter) return;
  text.setText(counter->text);
  // Tabular digits are equally wide, so the counter does not shift as its number changes.
  const TextStyle style = TalvioTypography::small().tabular();
  text.setStyle(counter->full ? style.withWeight(600) : style);
  text.setColorRole(counter->full ? ColorRole::danger : ColorRole::inkMuted);
  text.setLiveRegion(counter->full);
}

}  // namespace talvio
