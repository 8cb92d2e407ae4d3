#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/tl_modal_route.h"
#include "features/media/application/media_preview_controller.h"

#include <QHBoxLayout>

#include <memory>
#include <optional>

namespace talvio {

class MediaIconButton;
class MediaSwipePager;
class MediaThumbStrip;
class PreviewCaptionEdit;
class TlText;

// The media preview of narrow windows, full-window and dark: one photo or
// video at a time, a strip of thumbnails to jump and add more, one caption and
// a round Send button. Escape cancels. What it does is its controller's.
class MediaPreviewScreen final : public TlRouteContent {
  Q_OBJECT
 public:
  MediaPreviewScreen(ProviderContainer& container, QString chatId, QList<LocalFile> files,
                     std::shared_ptr<std::optional<MediaPreviewSend>> outcome, QWidget* parent = nullptr);
  ~MediaPreviewScreen() override;

  QRect placeIn(const QSize& window) const override { return QRect(QPoint(0, 0), window); }
  double cardRadius() const override { return 0; }
  bool castsShadow() const override { return false; }

  MediaPreviewController* controller() const { return controller_; }
  MediaPreviewSelection* selection() const { return controller_->selection(); }
  PreviewCaptionEdit* caption() const { return caption_; }
  MediaSwipePager* swipePager() const { return swipe_; }
  MediaThumbStrip* strip() const { return strip_; }
  // The page on screen.
  QWidget* page() const { return page_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
  void renderCaption();

  MediaPreviewController* controller_ = nullptr;
  TlText* title_ = nullptr;
  TlText* subtitle_ = nullptr;
  MediaIconButton* remove_ = nullptr;
  QWidget* page_ = nullptr;
  QHBoxLayout* pageRow_ = nullptr;
  MediaSwipePager* swipe_ = nullptr;
  QWidget* stripHolder_ = nullptr;
  MediaThumbStrip* strip_ = nullptr;
  TlText* note_ = nullptr;
  TlText* counter_ = nullptr;
  PreviewCaptionEdit* caption_ = nullptr;
  MediaIconButton* send_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
