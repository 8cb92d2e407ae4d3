#pragma once

#include "echo_canceller.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QString>

#include <atomic>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QAudioSink;
class QAudioSource;
class QIODevice;
class QMediaDevices;
class QObject;
class QTimer;

namespace talvio::callmedia {

// How call sound held up since the process started, for checks and figures.
struct AudioCounts {
  // The speaker wanted sound of a peer that was playing and had none.
  std::uint64_t playbackUnderruns = 0;
  // The speaker fell so far behind that a peer's sound was dropped.
  std::uint64_t playbackOverruns = 0;
  // The microphone's sound was read more than 100 ms behind the clock (it
  // reached the call late, or was lost before it was read).
  std::uint64_t captureOverruns = 0;
};
AudioCounts audioCounts();
// The microphone's sound was lost or sent late (its sender fell behind).
void countCaptureOverrun();

// A microphone (the system's default input unless a device is given) on the
// audio thread: 10 ms blocks of 16-bit samples, through the echo canceller
// when one is set, handed to `blocks` there. Made, started, paused and
// destroyed on the UI thread; every Qt object of it lives on the audio thread.
class MicrophoneCapture {
 public:
  explicit MicrophoneCapture(QAudioDevice device = {});
  ~MicrophoneCapture();
  MicrophoneCapture(const MicrophoneCapture&) = delete;
  MicrophoneCapture& operator=(const MicrophoneCapture&) = delete;

  // Opens the input; false with `error` set when there is none or it fails.
  bool start(QString* error);
  // Paused, nothing is read or handed on.
  void setPaused(bool paused);
  void stop();

  int sampleRate() const { return format_.sampleRate(); }
  int channels() const { return format_.channelCount(); }
  void setEchoCanceller(std::shared_ptr<EchoCanceller> canceller);
  // Who takes the blocks, called on the audio thread.
  using BlockHandler = std::function<void(const std::int16_t* samples, int samplesPerChannel)>;
  void setBlockHandler(BlockHandler handler);

  // On the UI thread: the input failed after it started (it stopped with an
  // error, went quiet, or vanished). Told once; the capture is stopped.
  std::function<void(const QString& why)> failed;

 private:
  // Everything below is touched on the audio thread only.
  bool open(QString* error);
  void close();
  void read();
  void check();
  void fail(const QString& why);

  QAudioDevice wanted_;
  QAudioDevice device_;
  QAudioFormat format_;
  std::unique_ptr<QObject> context_;
  std::unique_ptr<QMediaDevices> devices_;
  std::unique_ptr<QAudioSource> source_;
  std::unique_ptr<QTimer> watch_;
  QIODevice* input_ = nullptr;
  std::vector<std::int16_t> pending_;
  std::shared_ptr<EchoCanceller> canceller_;
  BlockHandler blocks_;
  bool paused_ = false;
  bool failedOnce_ = false;
  std::chrono::steady_clock::time_point clockStart_{};
  std::chrono::steady_clock::time_point lastRead_{};
  std::uint64_t readSince_ = 0;
  // Whether the object still stands, for work queued for it (false from the
  // moment its destruction starts).
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

// Remote sound to an output (the system's default unless a device is given):
// each peer stream fills its own queue from the client library's threads; the
// audio thread mixes them in 10 ms blocks, hands each block to the echo
// canceller as the far end, and writes it as the output has room for it.
class SpeakerOutput {
 public:
  static constexpr int kSampleRate = 48'000;
  static constexpr int kChannels = 1;

  explicit SpeakerOutput(QAudioDevice device = {});
  ~SpeakerOutput();
  SpeakerOutput(const SpeakerOutput&) = delete;
  SpeakerOutput& operator=(const SpeakerOutput&) = delete;

  int addStream();
  void removeStream(int id);
  // Any thread.
  void push(int stream, const std::int16_t* samples, std::size_t count);
  void setEchoCanceller(std::shared_ptr<EchoCanceller> canceller);
  // Forgets `canceller` if it is the one set (a later call may have set its own).
  void forgetEchoCanceller(const std::shared_ptr<EchoCanceller>& canceller);
  // Samples received so far, and the latest half second of them.
  std::uint64_t receivedSamples() const;
  std::vector<std::int16_t> recentSamples() const;

  // The output's buffer, which sound waits in before it is heard.
  static constexpr std::chrono::milliseconds kOutputBuffer{40};
  // How long a stopped output's sink outlives it, for the sound server's last answer.
  static constexpr std::chrono::seconds kStoppedSinkGrace{2};

 private:
  struct Queue {
    std::deque<std::int16_t> samples;
    // Played from once it holds enough, again after it ran dry.
    bool playing = false;
  };
  // On the audio thread: the next 10 ms to play.
  void mixBlock(std::int16_t* block);
  void feedOutput();
  void startOutput();
  void stopOutput();

  QAudioDevice wanted_;
  mutable std::mutex mutex_;
  std::map<int, Queue> queues_;
  int nextStream_ = 1;
  std::uint64_t received_ = 0;
  std::deque<std::int16_t> recent_;
  std::shared_ptr<EchoCanceller> canceller_;
  // Audio thread only.
  std::unique_ptr<QAudioSink> sink_;
  QIODevice* output_ = nullptr;
  std::unique_ptr<QTimer> ticks_;
};

}  // namespace talvio::callmedia
