#pragma once

#include "core/utils/lifetime.h"
#include "features/media/application/viewer_controller.h"

#include <utility>

namespace talvio {

class ProviderContainer;

// An item of the media viewer: the message's client id and its single
// attachment's id (none for contents without one).
using ViewerItemId = std::pair<QString, std::optional<QString>>;
ViewerItemId viewerItemIdOf(const Message& message);
// The same picture: by its media id when both have one, else by the pair.
bool sameViewerItem(const ViewerItemId& a, const ViewerItemId& b);

// The media viewer's state: the chat's photos and videos (one entry per album
// item, oldest first), followed while it is open, with the message opened
// among them even before the list comes; the item on screen stays on screen
// as the list changes, and an album's item acts through its album.
class MediaViewerController final : public ViewerController {
  Q_OBJECT
 public:
  MediaViewerController(ProviderContainer& container, Message opened, QObject* parent = nullptr);
  ~MediaViewerController() override;

  const QList<Message>& items() const { return items_; }
  // The message on screen.
  const Message& item() const { return items_[index_]; }
  int count() const override { return int(items_.size()); }
  bool counted() const override { return listed_; }
  bool isPhoto() const;
  bool isVideo() const override;
  Message target() const override;
  std::optional<Attachment> attachment() const override;
  QString itemKey() const override;
  // The caption shown under the item: its own, when it has one.
  std::optional<QString> caption() const;
  // A caption of spaces is still a caption here.
  std::optional<QString> copiedCaption() const override;
  QList<ViewerAction> menu() const override;
  // The page's key; the later items of one album get keys of their own.
  QString pageKey() const;

 protected:
  void moveTo(int index) override;

 private:
  void setItems(const QList<Message>& fromChat);
  void locate();

  Message opened_;
  ViewerItemId current_;
  QList<Message> items_;
  bool listed_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
