#pragma once

#include <QPlainTextEdit>

namespace talvio {

class MediaPreviewController;

// The caption field of the previews: at most 4096 code points, kept in the
// controller as typed; Enter sends on the desktop (Shift+Enter makes a line;
// an input method's composition is left alone).
class PreviewCaptionEdit final : public QPlainTextEdit {
  Q_OBJECT
 public:
  PreviewCaptionEdit(MediaPreviewController* controller, const QString& key, QWidget* parent = nullptr);
  bool isComposing() const { return composing_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  MediaPreviewController* controller_;
  bool composing_ = false;
};

}  // namespace talvio
