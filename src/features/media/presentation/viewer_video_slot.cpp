/*
 * Holds at most one player, made anew for each video shown and opened by a coroutine from a local
 * path or a fetched address. show() replaces key, player and flags together; the coroutine then
 * sets ready or failed and emits changed(), provided its player is still the current one.
 */
#include "features/media/presentation/viewer_video_slot.h"

#include "core/diagnostics/developer_log.h"
#include "features/media/domain/local_attachment.h"

namespace talvio {

ViewerVideoSlot::ViewerVideoSlot(VideoPlaybackFactory factory, AddressFetcher fetcher, QObject* parent)
    : QObject(parent), factory_(std::move(factory)), fetcher_(std::move(fetcher)) {}

ViewerVideoSlot::~ViewerVideoSlot() { dispose(); }

std::shared_ptr<VideoPlayback> ViewerVideoSlot::playbackOf(const QString& key) const {
  // The player is handed out while it is still opening too; it is null when the item on screen is
  // no video or no player could be made.
  return key_ == key ? player_ : nullptr;
}

void ViewerVideoSlot::show(const QString& key, const std::optional<Attachment>& video) {
  if (disposed_ || key_ == key) return;
  // The old player is set aside and disposed only once the new key and cleared flags are in place,
  // so nothing that runs during its disposal finds it as the current one.
  std::shared_ptr<VideoPlayback> old = std::move(player_);
  key_ = key;
  player_.reset();
  ready_ = false;
  failed_ = false;
  if (old) old->dispose();
  if (video) {
    try {
      player_ = factory_();
    } catch (const std::exception&) {
      developerLog(QStringLiteral("talvio.media"), LogLevel::warning, QStringLiteral("no video player: "),
                   std::current_exception());
      failed_ = true;
      Q_EMIT changed();
      return;
    }
    lifetime_.run(open(player_, *video), [] {});
  }
  Q_EMIT changed();
}

QCoro::Task<> ViewerVideoSlot::open(std::shared_ptr<VideoPlayback> player, Attachment attachment) {
  const LifetimeGuard alive = lifetime_.guard();
  // Stays false when no address comes, so a failed fetch ends as failed_.
  bool ok = false;
  if (const std::optional<QString> path = AttachmentOnDevice::localPath(attachment)) {
    auto opening = player->openFile(*path);
    ok = co_await std::move(opening);
  } else {
    auto fetching = fetcher_(attachment);
    const Result<QUrl> address = co_await std::move(fetching);
    // Checked before openUrl, so that a player replaced during the fetch is not opened.
    if (!alive || disposed_ || player != player_) co_return;
    if (const auto* url = address.ok()) {
      auto opening = player->openUrl(url->value);
      ok = co_await std::move(opening);
    }
  }
  // A late answer for a player that has been replaced is dropped.
  if (!alive || disposed_ || player != player_) co_return;
  ready_ = ok;
  failed_ = !ok;
  Q_EMIT changed();
}

void ViewerVideoSlot::toggle() {
  if (!player_ || !ready_ || disposed_) return;
  if (player_->isPlaying()) {
    player_->pause();
  } else {
    player_->play();
  }
}

void ViewerVideoSlot::dispose() {
  // The destructor calls this again after an earlier explicit call.
  if (disposed_) return;
  disposed_ = true;
  lifetime_.end();
  if (player_) player_->dispose();
  player_.reset();
}

}  // namespace talvio
