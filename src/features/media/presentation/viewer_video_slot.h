#pragma once

#include "core/domain/result.h"
#include "core/utils/lifetime.h"
#include "features/media/presentation/video_playback.h"
#include "features/messages/domain/attachment.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

// The one player of a viewer: it belongs to the item on screen, opens that
// video from its file on this device or streams it from its signed address,
// and is thrown away as soon as another item shows or the viewer closes (a
// fetch or open still under way is dropped with it). Keys name items.
class ViewerVideoSlot final : public QObject {
  Q_OBJECT
 public:
  // The signed address of an attachment's original.
  using AddressFetcher = std::function<QCoro::Task<Result<QUrl>>(Attachment)>;

  ViewerVideoSlot(VideoPlaybackFactory factory, AddressFetcher fetcher, QObject* parent = nullptr);
  ~ViewerVideoSlot() override;

  // Shows an item: a video (with its attachment) gets a new player, anything
  // else none. Showing the key on screen again does nothing.
  void show(const QString& key, const std::optional<Attachment>& video);
  // Plays or pauses the ready video on screen.
  void toggle();
  bool isShowing(const QString& key) const { return key_ == key; }
  bool isReady(const QString& key) const { return key_ == key && ready_; }
  bool hasFailed(const QString& key) const { return key_ == key && failed_; }
  std::shared_ptr<VideoPlayback> playbackOf(const QString& key) const;
  void dispose();

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<> open(std::shared_ptr<VideoPlayback> player, Attachment attachment);

  VideoPlaybackFactory factory_;
  AddressFetcher fetcher_;
  std::optional<QString> key_;
  std::shared_ptr<VideoPlayback> player_;
  bool ready_ = false;
  bool failed_ = false;
  bool disposed_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
