#include "features/media/presentation/mpv_video_playback.h"

#include "core/config/build_defines.h"
#include "core/diagnostics/developer_log.h"
#include "core/utils/clock.h"
#include "core/utils/delay.h"
#include "core/utils/library_symbol.h"
#include "core/utils/media/media_engine.h"
#include "core/utils/media/mpv_library.h"
#include "core/utils/media/mpv_player.h"
#include "features/media/presentation/video_view_module.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>

namespace talvio {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

Clock& viewerPlaybackClock() {
  static SystemClock clock;
  return clock;
}

// The video view module, opened on the first question and kept for the rest
// of the process; null when it cannot be opened.
const videoview::Functions* videoViewModule() {
  static const videoview::Functions* const functions = []() -> const videoview::Functions* {
    videoview::EntryFunction entry = nullptr;
    if (const auto problem = openAppModule(videoview::kModuleFile, videoview::kEntrySymbol, entry)) {
      developerLog(
          QStringLiteral("talvio.media"), LogLevel::warning,
          QStringLiteral("the video view module cannot be opened, videos show their poster only: ") + problem->detail);
      return nullptr;
    }
    return entry();
  }();
  return functions;
}

}  // namespace

MpvConfiguration viewerPlayerConfiguration(bool videoOutput) {
  // With an output, files are loaded only once a view has given the engine a
  // render context: the output cannot start without one.
  return MpvConfiguration::defaults()
      .withOption(QStringLiteral("vo"), videoOutput ? QStringLiteral("libmpv") : QStringLiteral("null"))
      .forRemoteMedia(storageAllowsLoopbackHttp());
}

bool viewerVideoOutputAvailable() {
  static const bool available = [] {
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && !qEnvironmentVariableIsSet("DISPLAY")) {
      return false;
    }
    if (!videoViewModule()) return false;
    QOpenGLContext context;
    if (!context.create()) return false;
    QOffscreenSurface surface;
    surface.create();
    const bool current = context.makeCurrent(&surface);
    if (current) context.doneCurrent();
    return current;
  }();
  return available;
}

MpvVideoPlayback::MpvVideoPlayback() : player_(newMpvPlayer(viewerPlayerConfiguration(viewerVideoOutputAvailable()))) {
  MpvPlayer* player = player_.get();
  QObject::connect(player, &MpvPlayer::playingChanged, player, [this](bool playing) { playing_.set(playing); });
  QObject::connect(player, &MpvPlayer::durationChanged, player, [this](std::chrono::microseconds d) {
    duration_.set(duration_cast<milliseconds>(d));
  });
  QObject::connect(player, &MpvPlayer::positionChanged, player, [this](std::chrono::microseconds p) {
    position_.set(duration_cast<milliseconds>(p));
  });
  QObject::connect(player, &MpvPlayer::error, player, [this](const QString&) { failed_ = true; });
  QObject::connect(player, &MpvPlayer::endFile, player, [this](MpvPlayer::EndFileReason reason) {
    if (reason == MpvPlayer::EndFileReason::error) failed_ = true;
  });
}

MpvVideoPlayback::~MpvVideoPlayback() { dispose(); }

QCoro::Task<bool> MpvVideoPlayback::openFile(QString path) { return open(std::move(path)); }

QCoro::Task<bool> MpvVideoPlayback::openUrl(QUrl url) { return open(url.toString(QUrl::FullyEncoded)); }

QCoro::Task<bool> MpvVideoPlayback::open(QString source) {
  const LifetimeGuard alive = lifetime_.guard();
  if (!player_) co_return false;
  // The length is known once the engine has read the header; polled on the
  // real clock, since the engine runs on real time whatever the app's clock.
  const auto started = std::chrono::steady_clock::now();
  // Loaded before the view can draw, a video without sound would have no
  // stream to play at all, and one with sound would have to seek back for its
  // picture (a second request for a streamed file).
  while (viewerVideoOutputAvailable() && !attached_) {
    if (std::chrono::steady_clock::now() - started >= openLimit) co_return false;
    co_await delayFor(milliseconds(25), viewerPlaybackClock());
    if (!alive || !player_) co_return false;
  }
  try {
    MpvPlayer::LoadOptions options;
    options.play = false;
    player_->loadFile(source, options);
  } catch (const MpvError&) {
    co_return false;
  }
  while (std::chrono::steady_clock::now() - started < openLimit) {
    if (duration_.value() > milliseconds(0)) co_return true;
    if (failed_) co_return false;
    co_await delayFor(milliseconds(25), viewerPlaybackClock());
    if (!alive || !player_) co_return false;
  }
  co_return duration_.value() > milliseconds(0);
}

void MpvVideoPlayback::play() {
  if (!player_) return;
  try {
    // At the end, play starts over.
    if (player_->isCompleted()) player_->seek(std::chrono::microseconds(0));
    player_->play();
  } catch (const MpvError&) {
  }
}

void MpvVideoPlayback::pause() {
  if (!player_) return;
  try {
    player_->pause();
  } catch (const MpvError&) {
  }
}

void MpvVideoPlayback::seek(milliseconds position) {
  if (!player_) return;
  try {
    player_->seek(duration_cast<std::chrono::microseconds>(position));
  } catch (const MpvError&) {
  }
  position_.set(position);
}

QWidget* MpvVideoPlayback::view() {
  if (view_) return view_;
  if (!player_) return nullptr;
  if (viewerVideoOutputAvailable()) {
    glView_ = videoViewModule()->create(player_->handle(), &MpvLibrary::get(), [this] { attached_ = true; });
    view_ = glView_.data();
  } else {
    // No OpenGL here (the offscreen platform): an empty view, the poster stays visible.
    view_ = new QWidget;
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  return view_;
}

void MpvVideoPlayback::dispose() {
  if (!player_) return;
  lifetime_.end();
  // The render context goes before the engine it draws from.
  if (glView_) videoViewModule()->detach(glView_);
  std::unique_ptr<MpvPlayer> player = std::move(player_);
  QObject::disconnect(player.get(), nullptr, nullptr, nullptr);
  (void)MpvPlayer::disposeInBackground(std::move(player));
  playing_.set(false);
}

const Provider<VideoPlaybackFactory> videoPlaybackFactoryProvider{
    QStringLiteral("videoPlaybackFactoryProvider"), [](Ref&) -> VideoPlaybackFactory {
      return []() -> std::shared_ptr<VideoPlayback> { return std::make_shared<MpvVideoPlayback>(); };
    }};

}  // namespace talvio
