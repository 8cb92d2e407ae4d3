#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/tl_framed_dialog.h"
#include "features/media/application/media_preview_controller.h"
#include "features/media/domain/local_file.h"

#include <memory>
#include <optional>

namespace talvio {

class PreviewCaptionEdit;
class TlButton;
class TlText;

// The media preview of wide windows: the photos and videos as tiles to remove
// or add to, one caption, Cancel and Send. Escape cancels; a click outside
// does not. What it does is its controller's.
class MediaPreviewDialog final : public TlFramedDialog {
  Q_OBJECT
 public:
  MediaPreviewDialog(ProviderContainer& container, QString chatId, QList<LocalFile> files,
                     std::shared_ptr<std::optional<MediaPreviewSend>> outcome, QWidget* parent = nullptr);
  ~MediaPreviewDialog() override;

  MediaPreviewController* controller() const { return controller_; }
  MediaPreviewSelection* selection() const { return controller_->selection(); }
  PreviewCaptionEdit* caption() const { return caption_; }
  TlButton* sendButton() const { return send_; }

  bool dismissible() const override { return false; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void renderCaption();
  void placeCard();

  MediaPreviewController* controller_ = nullptr;
  QWidget* tiles_ = nullptr;
  TlText* note_ = nullptr;
  TlText* counter_ = nullptr;
  TlText* footnote_ = nullptr;
  PreviewCaptionEdit* caption_ = nullptr;
  TlButton* send_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
