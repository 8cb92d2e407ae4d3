#pragma once

#include "core/utils/lifetime.h"
#include "core/utils/media/mpv_configuration.h"
#include "core/utils/reactive/stream_controller.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>

struct mpv_handle;
struct mpv_event;

namespace talvio {

// A failure reported by libmpv. The text names the operation and libmpv's
// error ("mpv: loading the file: unrecognized file format"), never a URL or value.
class MpvError : public std::runtime_error {
 public:
  MpvError(int code, const QString& operation);
  MpvError(int code, const QString& operation, const QString& detail);
  int code() const noexcept { return code_; }

 private:
  int code_;
};

// One libmpv player. Events and observed properties arrive as Qt signals on
// the thread that owns the player (libmpv's wake-up posts a queued call), and
// the getters return the last reported values.
//
// The synchronous controls return once the engine has taken them and throw
// MpvError when it refuses. The *Async calls do not block the thread; libmpv
// may reorder them among themselves, so await one before issuing the next
// when the order matters. Destroying the player ends the engine (blocking
// until it has stopped) and fails the pending async calls with MpvError.
class MpvPlayer : public QObject {
  Q_OBJECT

 public:
  enum class EndFileReason { eof, stop, quit, error, redirect };
  Q_ENUM(EndFileReason)

  struct LoadOptions {
    // Where playback starts; zero for the beginning.
    std::chrono::microseconds start{0};
    // False opens the file paused.
    bool play = true;
  };

  // Prefer newMpvPlayer(), which also prepares the thread. Throws MpvError.
  explicit MpvPlayer(MpvConfiguration configuration, QObject* parent = nullptr);
  ~MpvPlayer() override;

  const MpvConfiguration& configuration() const noexcept { return configuration_; }
  // For video outputs that attach to the engine (render API); null once disposed.
  mpv_handle* handle() const noexcept { return handle_.get(); }

  // Replaces the current file. `urlOrPath` is a local path or a URL.
  void loadFile(const QString& urlOrPath, const LoadOptions& options);
  void loadFile(const QString& urlOrPath) { loadFile(urlOrPath, LoadOptions{}); }
  void play();
  void pause();
  // Unloads the file (endFile(stop) follows).
  void stop();
  void seek(std::chrono::microseconds position);
  // 0 to 100 (and above, up to the engine's volume-max).
  void setVolume(double percent);

  QVariant mpvCommand(const QStringList& arguments);
  void setMpvProperty(const QString& name, const QVariant& value);
  // An invalid QVariant when the property is unavailable (no file, for example).
  QVariant mpvProperty(const QString& name) const;

  QCoro::Task<QVariant> mpvCommandAsync(QStringList arguments);
  QCoro::Task<> setMpvPropertyAsync(QString name, QVariant value);
  QCoro::Task<QVariant> mpvPropertyAsync(QString name);

  // Reports every change of `name` through propertyChanged.
  void observeProperty(const QString& name);

  bool isFileLoaded() const noexcept { return fileLoaded_; }
  // Loaded (or loading) and not paused.
  bool isPlaying() const noexcept { return playing_; }
  // Played to the end: the end of the file (without keep-open), or the pause
  // at the end (with keep-open, until a seek moves away from the end).
  bool isCompleted() const noexcept { return completed_; }
  std::chrono::microseconds position() const noexcept { return position_; }
  // Zero while unknown.
  std::chrono::microseconds duration() const noexcept { return duration_; }
  // Empty while unknown or without video.
  QSize videoSize() const noexcept { return videoSize_; }

  // Ends the engine on a worker thread, so a stuck engine cannot block the
  // caller; the QObject itself is deleted at once.
  static QFuture<void> disposeInBackground(std::unique_ptr<MpvPlayer> player);

 Q_SIGNALS:
  void fileLoaded();
  void endFile(talvio::MpvPlayer::EndFileReason reason);
  // A file could not be played; `message` is libmpv's error text.
  void error(const QString& message);
  void playingChanged(bool playing);
  void completedChanged(bool completed);
  void positionChanged(std::chrono::microseconds position);
  void durationChanged(std::chrono::microseconds duration);
  void videoSizeChanged(QSize size);
  void propertyChanged(const QString& name, const QVariant& value);
  // The engine's own messages at the configured log level and above. They may
  // name files and URLs, so they are not written to the developer log.
  void engineMessage(const QString& prefix, const QString& level, const QString& text);

 private:
  struct HandleDeleter {
    void operator()(mpv_handle* handle) const;
  };
  struct Reply {
    std::uint64_t id;
    int error;
    QVariant data;
  };

  static void wakeUp(void* context);
  void drainEvents();
  // Returns false when a signal handler destroyed the player.
  bool handleEvent(const mpv_event& event);
  bool handlePropertyChange(const mpv_event& event);
  bool updatePlaying();
  bool setCompleted(bool completed);
  mpv_handle* requireHandle(const char* operation) const;
  QCoro::Task<Reply> awaitReply(std::uint64_t id, QString operation);

  MpvConfiguration configuration_;
  std::unique_ptr<mpv_handle, HandleDeleter> handle_;
  std::atomic<bool> wakeUpPending_{false};
  std::uint64_t nextRequestId_ = 1;
  std::uint64_t nextObserverId_ = 1000;
  std::map<std::uint64_t, QString> observed_;
  StreamController<Reply> replies_;

  bool fileLoaded_ = false;
  bool paused_ = false;
  bool active_ = false;  // between the start and the end of a file
  bool playing_ = false;
  bool eofReached_ = false;
  bool completed_ = false;
  std::chrono::microseconds position_{0};
  std::chrono::microseconds duration_{0};
  QSize videoSize_;
  int videoWidth_ = 0;
  int videoHeight_ = 0;
  // A handler of a signal may delete the player: each emit checks a guard after.
  Lifetime lifetime_;
};

}  // namespace talvio
