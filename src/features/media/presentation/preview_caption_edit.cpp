/*
 * Keeps the caption field and the preview controller in step: each text change is cut to the limit
 * and stored, and Enter asks the controller to send unless a composition is under way. The input
 * method handler records the composition state that the key handler reads.
 */
#include "features/media/presentation/preview_caption_edit.h"

#include "features/media/application/media_preview_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace talvio {

PreviewCaptionEdit::PreviewCaptionEdit(MediaPreviewController* controller, const QString& key, QWidget* parent)
    : QPlainTextEdit(parent), controller_(controller) {
  setObjectName(key);
  setPlaceholderText(AppLocalizations::ofOrEnglish(this).mediaScreen().captionHint());
  setTabChangesFocus(true);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = toPlainText();
    const QString limited = previewCaptionLimited(text);
    if (limited != text) {
      // Without the blocker, setPlainText would emit textChanged and re-enter this handler before
      // the caption is stored.
      QSignalBlocker block(this);
      setPlainText(limited);
      moveCursor(QTextCursor::End);
    }
    controller_->setCaption(limited);
  });
}

void PreviewCaptionEdit::keyPressEvent(QKeyEvent* event) {
  const std::function<void()> send = [this] { controller_->send(); };
  if (previewCaptionKey(*event, composing_, true, controller_->canSend() ? send : std::function<void()>())) {
    event->accept();
    return;
  }
  // Left unaccepted, Escape travels on to the parent widget.
  if (event->key() == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void PreviewCaptionEdit::inputMethodEvent(QInputMethodEvent* event) {
  composing_ = !event->preeditString().isEmpty();
  QPlainTextEdit::inputMethodEvent(event);
}

}  // namespace talvio
