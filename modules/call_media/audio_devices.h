#pragma once

#include <QAudioFormat>
#include <QIODevice>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QAudioSink;
class QAudioSource;

namespace talvio::callmedia {

// The default microphone through Qt Multimedia, as 10 ms blocks of 16-bit
// samples handed to `blocks` on the UI thread.
class MicrophoneCapture : public QObject {
 public:
  MicrophoneCapture();
  ~MicrophoneCapture() override;
  // Opens the default input; false with `error` set when there is none or it fails.
  bool start(QString* error);
  // Paused, nothing is read or handed on.
  void setPaused(bool paused);
  void stop();

  int sampleRate() const { return format_.sampleRate(); }
  int channels() const { return format_.channelCount(); }

  std::function<void(const std::int16_t* samples, int samplesPerChannel)> blocks;

 private:
  void read();

  QAudioFormat format_;
  std::unique_ptr<QAudioSource> source_;
  QIODevice* input_ = nullptr;
  std::vector<std::int16_t> pending_;
};

// Remote sound to the default output: each stream fills its own queue from
// the client library's threads and the output mixes them as it plays.
class SpeakerOutput : public QIODevice {
 public:
  static constexpr int kSampleRate = 48'000;
  static constexpr int kChannels = 1;

  SpeakerOutput();
  ~SpeakerOutput() override;

  int addStream();
  void removeStream(int id);
  // Any thread.
  void push(int stream, const std::int16_t* samples, std::size_t count);
  // How many samples of sound (not silence) were played so far.
  std::uint64_t playedSamples() const;
  // Samples received so far, and the latest half second of them.
  std::uint64_t receivedSamples() const;
  std::vector<std::int16_t> recentSamples() const;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  void startOutput();
  void stopOutput();

  mutable std::mutex mutex_;
  std::map<int, std::deque<std::int16_t>> queues_;
  int nextStream_ = 1;
  std::uint64_t played_ = 0;
  std::uint64_t received_ = 0;
  std::deque<std::int16_t> recent_;
  std::unique_ptr<QAudioSink> sink_;
};

}  // namespace talvio::callmedia
