#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/tl_menu_card.h"
#include "core/widgets/tl_modal_route.h"
#include "features/media/presentation/media_icon_button.h"
#include "features/messages/domain/message.h"

#include <QList>
#include <QPointer>

#include <optional>
#include <utility>

class QBoxLayout;
class QLabel;
class QScrollArea;

namespace talvio {

class MediaSwipePager;
class MediaThumbStrip;
class TlText;
class WidthClassWatcher;
class ViewerScrubber;
class ViewerVideoSlot;

// An item of the media viewer: the message's client id and its single
// attachment's id (none for contents without one).
using ViewerItemId = std::pair<QString, std::optional<QString>>;
ViewerItemId viewerItemIdOf(const Message& message);
// The same picture: by its media id when both have one, else by the pair.
bool sameViewerItem(const ViewerItemId& a, const ViewerItemId& b);

// A labelled action of a narrow viewer's bottom bar: icon over label.
class ViewerActionButton final : public MediaIconButton {
  Q_OBJECT
 public:
  ViewerActionButton(QString icon, QString label, std::function<void()> onTap, QString key, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {96, 56}; }
  QSize minimumSizeHint() const override { return {56, 56}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The media viewer: the chat's photos and videos, one at a time, from the
// message opened, always in the dark theme. Wide windows get previous and
// next beside the page and reply, forward, save and close in the header;
// narrow ones close, "More options" (show in chat, copy caption) and a bar of
// reply, forward and save. A horizontal drag pages. Escape closes; Left and
// Right step; Space plays or pauses a ready video.
class MediaViewerContent final : public TlRouteContent {
  Q_OBJECT
 public:
  // `twoPane`: the layout to start with (the opener's window's); the window's
  // width class decides from then on.
  MediaViewerContent(ProviderContainer& container, Message opened, bool twoPane = true, QWidget* parent = nullptr);
  ~MediaViewerContent() override;

  QRect placeIn(const QSize& window) const override { return QRect(QPoint(0, 0), window); }
  double cardRadius() const override { return 0; }
  bool castsShadow() const override { return false; }

  const QList<Message>& items() const { return items_; }
  int index() const { return index_; }
  // The message the actions act on: the whole album for an album item.
  Message target() const;
  void step(int delta);
  ViewerVideoSlot* videoSlot() const { return slot_; }
  QWidget* page() const { return page_; }
  bool twoPane() const { return twoPane_; }
  MediaSwipePager* swipePager() const { return swipe_; }
  // The narrow layout's "More options": "show" (Show in chat) for a message on
  // the server, "copy" (Copy caption) for a caption; and running a pick.
  std::vector<TlMenuItem> moreEntries() const;
  void runMore(const QString& value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildFrame();
  void fitCaption();
  void setItems(const QList<Message>& fromChat);
  void rebuild();
  QString slotKeyOf(const Message& message) const;

  ProviderContainer& container_;
  Message opened_;
  ViewerItemId current_;
  QList<Message> items_;
  std::optional<QList<Message>> listed_;
  int index_ = 0;
  ViewerVideoSlot* slot_ = nullptr;
  QBoxLayout* pageRow_ = nullptr;
  QWidget* page_ = nullptr;
  TlText* sender_ = nullptr;
  TlText* when_ = nullptr;
  TlText* caption_ = nullptr;
  MediaIconButton* previous_ = nullptr;
  MediaIconButton* next_ = nullptr;
  MediaIconButton* reply_ = nullptr;
  MediaIconButton* forward_ = nullptr;
  MediaIconButton* more_ = nullptr;
  TlText* count_ = nullptr;
  QScrollArea* captionScroll_ = nullptr;
  ViewerScrubber* scrubber_ = nullptr;
  WidthClassWatcher* widthWatch_ = nullptr;
  bool twoPane_ = true;
  QWidget* frame_ = nullptr;
  MediaSwipePager* swipe_ = nullptr;
  Lifetime lifetime_;
};

// The album viewer: one album's items with a strip of thumbnails. Narrow
// windows get back, save and "More options" (reply, forward, show in chat,
// copy caption) in the header.
class AlbumViewerContent final : public TlRouteContent {
  Q_OBJECT
 public:
  AlbumViewerContent(ProviderContainer& container, Message album, int index, bool twoPane = true,
                     QWidget* parent = nullptr);
  ~AlbumViewerContent() override;

  QRect placeIn(const QSize& window) const override { return QRect(QPoint(0, 0), window); }
  double cardRadius() const override { return 0; }
  bool castsShadow() const override { return false; }

  int index() const { return index_; }
  int count() const { return int(items_.size()); }
  void step(int delta);
  void goTo(int index);
  ViewerVideoSlot* videoSlot() const { return slot_; }
  QWidget* page() const { return page_; }
  bool twoPane() const { return twoPane_; }
  MediaSwipePager* swipePager() const { return swipe_; }
  MediaThumbStrip* strip() const { return strip_; }
  // "reply", "forward", "show" and "copy", as far as they apply; and running a pick.
  std::vector<TlMenuItem> moreEntries() const;
  void runMore(const QString& value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildFrame();
  void fitCaption();
  void rebuild();

  ProviderContainer& container_;
  Message album_;
  QList<Attachment> items_;
  std::optional<QString> caption_;
  int index_ = 0;
  ViewerVideoSlot* slot_ = nullptr;
  QBoxLayout* pageRow_ = nullptr;
  QWidget* page_ = nullptr;
  TlText* position_ = nullptr;
  MediaIconButton* previous_ = nullptr;
  MediaIconButton* next_ = nullptr;
  MediaThumbStrip* strip_ = nullptr;
  // The index the strip last showed; -1 while it is new.
  int thumbsShownAt_ = -1;
  QScrollArea* captionScroll_ = nullptr;
  WidthClassWatcher* widthWatch_ = nullptr;
  bool twoPane_ = true;
  QWidget* frame_ = nullptr;
  MediaSwipePager* swipe_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
