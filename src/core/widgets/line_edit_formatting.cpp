/*
 * Feeds user edits in a line edit through a formatter and writes the result back. `last_` carries
 * the value shown after one edit into the next as its "before", so `setText` and the cursor
 * handler both keep it in step with the editor.
 */
#include "core/widgets/line_edit_formatting.h"

#include <QLineEdit>

namespace talvio {

LineEditFormatting::LineEditFormatting(QLineEdit* editor, std::shared_ptr<const TextInputFormatter> formatter,
                                       std::function<void(const QString&)> onChanged)
    : QObject(editor), editor_(editor), formatter_(std::move(formatter)), onChanged_(std::move(onChanged)) {
  last_ = TextFieldValue::withCursor(editor->text(), editor->cursorPosition());
  connect(editor, &QLineEdit::textEdited, this, &LineEditFormatting::edited);
  // The formatter's "before" follows the cursor while the text stays.
  connect(editor, &QLineEdit::cursorPositionChanged, this, [this](int, int position) {
    if (editor_ && editor_->text() == last_.text) last_.selection = TextSelection::collapsed(position);
  });
}

void LineEditFormatting::setText(const QString& text) {
  if (!editor_) return;
  editor_->setText(text);
  last_ = TextFieldValue::withCursor(text, editor_->cursorPosition());
}

void LineEditFormatting::edited(const QString& text) {
  if (!editor_) return;
  const TextFieldValue typed = TextFieldValue::withCursor(text, editor_->cursorPosition());
  const TextFieldValue shown = formatter_->formatEditUpdate(last_, typed);
  last_ = shown;
  // Writing to the editor does not recurse, since QLineEdit emits textEdited for user edits alone.
  // `last_` is already the shown value here, so cursor signals raised by these calls match its
  // text.
  if (shown.text != text) editor_->setText(shown.text);
  if (shown.selection.isValid()) editor_->setCursorPosition(shown.selection.extent);
  last_.selection = TextSelection::collapsed(editor_->cursorPosition());
  if (onChanged_) onChanged_(shown.text);
}

}  // namespace talvio
