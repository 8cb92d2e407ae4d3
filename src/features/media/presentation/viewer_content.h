#pragma once

#include "core/di/provider_container.h"
#include "core/theme/talvio_typography.h"
#include "core/utils/lifetime.h"
#include "core/widgets/tl_menu_card.h"
#include "core/widgets/tl_modal_route.h"
#include "features/media/application/viewer_controller.h"

#include <QList>

#include <functional>
#include <vector>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace talvio {

class MediaIconButton;
class MediaSwipePager;
class TlText;
class ViewerVideoSlot;
class WidthClassWatcher;

// What the media viewer and the album viewer share around their controller:
// full-window and dark; one video player, for the item on screen; the layout
// of the window's width class, built again when the class changes; the keys
// (Escape closes, Left and Right step, Space plays or pauses a ready video,
// + and - zoom a photo); a horizontal drag that pages; and the actions
// (Save, Reply, Forward, Show in chat, Copy caption), each on the item or the
// message the controller names. A viewer's controls are keyed "<key>.<part>".
class ViewerContent : public TlRouteContent {
  Q_OBJECT
 public:
  ~ViewerContent() override;

  QRect placeIn(const QSize& window) const override { return QRect(QPoint(0, 0), window); }
  double cardRadius() const override { return 0; }
  bool castsShadow() const override { return false; }

  ViewerController* controller() const { return controller_; }
  int index() const { return controller_->index(); }
  void step(int delta) { controller_->step(delta); }
  ViewerVideoSlot* videoSlot() const { return slot_; }
  QWidget* page() const { return page_; }
  bool twoPane() const { return twoPane_; }
  MediaSwipePager* swipePager() const { return swipe_; }
  // "More options" of the narrow layouts: what the controller offers, as
  // menu entries; and running the one picked ("reply", "forward", "show", "copy").
  std::vector<TlMenuItem> moreEntries() const;
  void runMore(const QString& value);

 protected:
  // `twoPane`: the layout to start with (the opener's window's); the window's
  // width class decides from then on. The controller becomes a child.
  ViewerContent(ProviderContainer& container, ViewerController* controller, QString key, bool twoPane,
                QWidget* parent);
  // Builds the layout and shows the item; the subclass's constructor ends with it.
  void start();

  // The frame of the layout in force, into `column`; `stage` is the page area.
  virtual void buildFrame(QVBoxLayout* column, QWidget* stage) = 0;
  // Shows the item on screen (texts and page).
  virtual void render() = 0;
  // The player changed (ready, failed) or another item shows.
  virtual void renderVideo() {}

  QString keyOf(const QString& part) const { return key_ + QLatin1Char('.') + part; }
  // A 44 px button of the viewer: its key's part, its glyph and its label.
  MediaIconButton* viewerButton(const QString& part, const QString& glyph, const QString& label,
                                std::function<void()> action = {});
  // The wide layouts' header: who and when, then Reply, Forward, Save and Close.
  QWidget* wideHeader(TlText*& sender, TlText*& when);
  // The narrow layouts' header: `leading`, who and when, then `trailing`.
  QWidget* narrowHeader(MediaIconButton* leading, TlText*& sender, TlText*& when, TextStyle senderStyle,
                        const QList<MediaIconButton*>& trailing);
  // The page area between Previous and Next, no wider than a page.
  QHBoxLayout* stageRow(QWidget* stage);
  // A caption that scrolls once it passes its share of the window's height.
  QScrollArea* captionScroll(TlText* caption);
  // Puts a new page on the stage unless the one there has this key.
  void showPage(const QString& key, const std::function<QWidget*()>& make);

  std::function<void()> closeAction();
  std::function<void()> saveAction();
  void run(ViewerAction action);

  ProviderContainer& container_;
  ViewerVideoSlot* slot_ = nullptr;
  MediaIconButton* previous_ = nullptr;
  MediaIconButton* next_ = nullptr;
  MediaIconButton* reply_ = nullptr;
  MediaIconButton* forward_ = nullptr;
  MediaIconButton* more_ = nullptr;

  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildAll();
  void showItem();
  void fitCaption();
  void openMore();

  ViewerController* controller_;
  QString key_;
  WidthClassWatcher* widthWatch_ = nullptr;
  bool twoPane_ = true;
  QWidget* frame_ = nullptr;
  QHBoxLayout* pageRow_ = nullptr;
  QWidget* page_ = nullptr;
  QScrollArea* captionScroll_ = nullptr;
  MediaSwipePager* swipe_ = nullptr;
  // The item on screen last, -1 before the first.
  int shownIndex_ = -1;

 protected:
  Lifetime lifetime_;
};

}  // namespace talvio
