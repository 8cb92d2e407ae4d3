#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_tap_target.h"
#include "features/media/presentation/video_playback.h"
#include "features/messages/domain/message.h"

#include <QImage>
#include <QPointer>
#include <QSizeF>

#include <chrono>
#include <memory>
#include <optional>

namespace talvio {

class AppLocalizations;
class MediaImage;
class MediaPlaceholder;
class ViewerVideoSlot;

enum class ViewerVideoStyle { plain, onPicture };
QString toString(ViewerVideoStyle style);

// The size at which a picture fits a box keeping its proportions (small ones
// scaled up too); without a usable size, 4:3 on the box's shorter side (300
// wide in an unbounded box).
QSizeF containedSize(const Attachment& attachment, QSizeF box);

// "Today, 09:05", and with a position " · 3 of 12".
QString viewerWhen(const Message& message, const AppLocalizations& texts, std::optional<int> index = std::nullopt,
                   std::optional<int> count = std::nullopt);
// "You" for one's own message, else the sender's name ("Unknown" when blank).
QString viewerSenderName(ProviderContainer& container, const Message& message, const AppLocalizations& texts);

// One photo, fitted: the thumbnail while the original is not at hand, the
// original once it is here (read from this device or fetched), zoomed by the
// wheel or + and - up to four times the scale that covers the page, dragged
// when zoomed. The original is decoded off the UI thread at the size the page
// shows it, and again at a larger size only once it is zoomed.
class ViewerPhotoPage final : public KitWidget {
  Q_OBJECT
 public:
  ViewerPhotoPage(ProviderContainer& container, Attachment attachment, QString label, double radius,
                  QWidget* parent = nullptr);
  ~ViewerPhotoPage() override;

  bool hasFullPicture() const { return !picture_.isNull(); }
  // The size in pixels the original was decoded at (tests).
  QSize fullPictureSize() const { return picture_.size(); }
  bool hasFailed() const { return failed_; }
  double zoom() const { return zoom_; }
  double maxZoom() const;
  // Zooms by a factor around the page's centre; 1 fits the page.
  void zoomBy(double factor);
  QRectF pictureRect() const;

  QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
  QString accessibleLabel() const override { return label_; }

 Q_SIGNALS:
  // The first paint of the full picture (the benchmark waits for it).
  void fullPicturePainted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void watchOriginal();
  void showThumbnail();
  // Starts a decode of the original when the picture shown is smaller than
  // the page needs at this size and zoom.
  void decodeAsNeeded();
  void showFailed();
  void place();
  int neededWidth() const;
  int zoomedWidth() const;

  ProviderContainer& container_;
  Attachment attachment_;
  QString label_;
  double radius_;
  MediaImage* thumbnail_ = nullptr;
  MediaPlaceholder* failedView_ = nullptr;
  QImage picture_;
  // The original's bytes or file, once at hand.
  QByteArray original_;
  std::optional<QString> originalPath_;
  // The width asked of the decode under way or last finished.
  int decodingWidth_ = 0;
  // A finished decode came back narrower than asked: that is the whole
  // original, and nothing sharper can be decoded.
  bool wholeOriginal_ = false;
  bool failed_ = false;
  bool announced_ = false;
  double zoom_ = 1;
  QPointF pan_;
  std::optional<QPointF> dragFrom_;
  quint64 generation_ = 0;
  Lifetime lifetime_;
};

// The round play and pause button of a video page; stays a tap target while
// it fades out during play.
class ViewerPlayButton final : public TlTapTarget {
  Q_OBJECT
 public:
  ViewerPlayButton(bool onPicture, QString key, QWidget* parent = nullptr);
  void setPlaying(bool playing);
  void setEnabledAction(std::function<void()> toggle);
  bool isPlaying() const { return playing_; }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override;
  QAccessible::State accessibleState() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool onPicture_;
  bool playing_ = false;
};

// Elapsed time, position bar and length of a video. Dragging the bar moves
// the labels at once and seeks when let go; arrow keys step 5 seconds.
class ViewerScrubber final : public KitWidget {
  Q_OBJECT
 public:
  ViewerScrubber(QString key, bool overlay, QWidget* parent = nullptr);
  void setPlayback(std::shared_ptr<VideoPlayback> playback);
  std::chrono::milliseconds total() const { return total_; }
  std::chrono::milliseconds shown() const;
  QString elapsedText() const;
  QString totalText() const;
  bool isDragging() const { return drag_.has_value(); }

  QSize sizeHint() const override { return {320, 36}; }
  QAccessible::Role accessibleRole() const override { return QAccessible::Slider; }
  QString accessibleLabel() const override;
  QString accessibleValue() const override { return elapsedText(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QRectF barRect() const;
  std::chrono::milliseconds valueAt(double x) const;
  bool enabledBar() const;

  bool overlay_;
  std::shared_ptr<VideoPlayback> playback_;
  std::chrono::milliseconds total_{0};
  std::chrono::milliseconds position_{0};
  std::optional<std::chrono::milliseconds> drag_;
  Subscription durationWatch_;
  Subscription positionWatch_;
  Lifetime lifetime_;
};

// One video: its thumbnail until the player is ready, then the player's
// picture; the play button; in the on-picture style the position bar over
// the bottom; "This video cannot be played." when it cannot.
class ViewerVideoPage final : public KitWidget {
  Q_OBJECT
 public:
  ViewerVideoPage(ProviderContainer& container, Attachment attachment, ViewerVideoSlot* slot, QString slotKey,
                  double radius, ViewerVideoStyle style, QString playKey, QString scrubberKey = {},
                  QWidget* parent = nullptr);
  ~ViewerVideoPage() override;

  ViewerPlayButton* playButton() const { return play_; }
  ViewerScrubber* scrubber() const { return scrubber_; }
  bool isReady() const;
  bool hasFailed() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void place();

  ProviderContainer* container_;
  Attachment attachment_;
  QPointer<ViewerVideoSlot> slot_;
  QString slotKey_;
  double radius_;
  ViewerVideoStyle style_;
  MediaImage* thumbnail_ = nullptr;
  ViewerPlayButton* play_ = nullptr;
  ViewerScrubber* scrubber_ = nullptr;
  QWidget* cannotPlay_ = nullptr;
  QPointer<QWidget> view_;
  std::shared_ptr<VideoPlayback> shownPlayback_;
  Subscription playingWatch_;
  Lifetime lifetime_;
};

}  // namespace talvio
