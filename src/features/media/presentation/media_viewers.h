#pragma once

#include "features/media/application/album_viewer_controller.h"
#include "features/media/application/media_viewer_controller.h"
#include "features/media/presentation/media_icon_button.h"
#include "features/media/presentation/viewer_content.h"

namespace talvio {

class MediaThumbStrip;
class TlText;
class ViewerScrubber;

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

// The media viewer (keyed "viewer"): the chat's photos and videos, one at a
// time, from the message opened. Wide windows get previous and next beside
// the page and reply, forward, save and close in the header; narrow ones
// close, "More options" (show in chat, copy caption) and a bar of reply,
// forward and save.
class MediaViewerContent final : public ViewerContent {
  Q_OBJECT
 public:
  MediaViewerContent(ProviderContainer& container, Message opened, bool twoPane = true, QWidget* parent = nullptr);

  MediaViewerController* media() const;
  const QList<Message>& items() const { return media()->items(); }
  // The message the actions act on: the whole album for an album item.
  Message target() const { return media()->target(); }

 protected:
  void buildFrame(QVBoxLayout* column, QWidget* stage) override;
  void render() override;
  void renderVideo() override;

 private:
  TlText* sender_ = nullptr;
  TlText* when_ = nullptr;
  TlText* caption_ = nullptr;
  TlText* count_ = nullptr;
  ViewerScrubber* scrubber_ = nullptr;
};

// The album viewer (keyed "albumViewer"): one album's items with a strip of
// thumbnails. Narrow windows get back, save and "More options" (reply,
// forward, show in chat, copy caption) in the header.
class AlbumViewerContent final : public ViewerContent {
  Q_OBJECT
 public:
  AlbumViewerContent(ProviderContainer& container, Message album, int index, bool twoPane = true,
                     QWidget* parent = nullptr);

  AlbumViewerController* album() const;
  int count() const { return album()->count(); }
  void goTo(int index) { album()->goTo(index); }
  MediaThumbStrip* strip() const { return strip_; }

 protected:
  void buildFrame(QVBoxLayout* column, QWidget* stage) override;
  void render() override;

 private:
  TlText* position_ = nullptr;
  MediaThumbStrip* strip_ = nullptr;
  // The index the strip last showed; -1 while it is new.
  int thumbsShownAt_ = -1;
};

}  // namespace talvio
