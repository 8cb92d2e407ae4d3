#pragma once

#include "features/media/application/viewer_controller.h"

namespace talvio {

// The album viewer's state: one album's items in album order, the one on
// screen (a requested index clamped to the album), and its caption when it
// is more than spaces. Its actions act on the whole album; Save saves the
// item on screen.
class AlbumViewerController final : public ViewerController {
  Q_OBJECT
 public:
  AlbumViewerController(Message album, int index, QObject* parent = nullptr);

  const Message& album() const { return album_; }
  const QList<Attachment>& items() const { return items_; }
  int count() const override { return int(items_.size()); }
  bool isVideo() const override;
  Message target() const override { return album_; }
  std::optional<Attachment> attachment() const override;
  QString itemKey() const override { return QString::number(index_); }
  const std::optional<QString>& caption() const { return caption_; }
  std::optional<QString> copiedCaption() const override { return caption_; }
  QList<ViewerAction> menu() const override;

 protected:
  void moveTo(int index) override;

 private:
  Message album_;
  QList<Attachment> items_;
  std::optional<QString> caption_;
};

}  // namespace talvio
