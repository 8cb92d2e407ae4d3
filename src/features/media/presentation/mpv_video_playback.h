#pragma once

#include "core/utils/lifetime.h"
#include "core/utils/media/mpv_configuration.h"
#include "core/utils/reactive/value_stream.h"
#include "features/media/presentation/video_playback.h"

#include <QPointer>

#include <memory>

namespace talvio {

class MpvPlayer;

// The engine's options for a viewer's player: a video output for the render
// API (or none), no files beside or named inside the video, no helper
// programs, and only local files and the storage's secure web addresses
// (plain http to the loopback storage in test builds).
MpvConfiguration viewerPlayerConfiguration(bool videoOutput);

// Whether this process can draw video with OpenGL (not on the offscreen
// platform without a GL driver, nor without the video view module); checked once.
bool viewerVideoOutputAvailable();

// A viewer video on libmpv: the engine decodes, the video view module's
// QOpenGLWidget draws its frames through the render API. Opens paused.
class MpvVideoPlayback final : public VideoPlayback {
 public:
  // Throws MpvError when the engine cannot start.
  MpvVideoPlayback();
  ~MpvVideoPlayback() override;

  QCoro::Task<bool> openFile(QString path) override;
  QCoro::Task<bool> openUrl(QUrl url) override;
  void play() override;
  void pause() override;
  void seek(std::chrono::milliseconds position) override;
  bool isPlaying() const override { return playing_.value(); }
  Stream<bool> playing() const override { return playing_.watch(); }
  Stream<std::chrono::milliseconds> duration() const override { return duration_.watch(); }
  Stream<std::chrono::milliseconds> position() const override { return position_.watch(); }
  QWidget* view() override;
  void dispose() override;

  // The limit on a video's length becoming known.
  static constexpr std::chrono::milliseconds openLimit{8000};

 private:
  QCoro::Task<bool> open(QString source);

  std::unique_ptr<MpvPlayer> player_;
  QPointer<QWidget> view_;
  // Drawn by the video view module, when this process can draw video.
  QPointer<QWidget> glView_;
  bool failed_ = false;
  // The view has given the engine its render context.
  bool attached_ = false;
  ValueStream<bool> playing_{false};
  ValueStream<std::chrono::milliseconds> duration_{std::chrono::milliseconds(0)};
  ValueStream<std::chrono::milliseconds> position_{std::chrono::milliseconds(0)};
  Lifetime lifetime_;
};

}  // namespace talvio
