#pragma once

#include "core/di/provider.h"
#include "core/utils/reactive/stream.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace talvio {

// The player of one viewer video: opened once, paused at first; its state
// as streams that give the current value first, then every change.
class VideoPlayback {
 public:
  virtual ~VideoPlayback() = default;
  // Whether the video can be played: its length became known within 8 s.
  virtual QCoro::Task<bool> openFile(QString path) = 0;
  // The same for a signed storage address, streamed (never held whole).
  virtual QCoro::Task<bool> openUrl(QUrl url) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void seek(std::chrono::milliseconds position) = 0;
  virtual bool isPlaying() const = 0;
  virtual Stream<bool> playing() const = 0;
  virtual Stream<std::chrono::milliseconds> duration() const = 0;
  virtual Stream<std::chrono::milliseconds> position() const = 0;
  // The picture, fitted in its box, without controls; made once, owned by
  // whoever shows it. The playback lets go of it when disposed. Shown from the
  // start: an OpenGL view must be on screen before the video can open.
  virtual QWidget* view() = 0;
  // Ends the player; no later call does anything.
  virtual void dispose() = 0;
};

using VideoPlaybackFactory = std::function<std::shared_ptr<VideoPlayback>()>;

// Makes a new MpvVideoPlayback at each call. Kept for the app's life.
extern const Provider<VideoPlaybackFactory> videoPlaybackFactoryProvider;

}  // namespace talvio
