#pragma once

#include <QString>

#include <cstdint>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

namespace talvio::voicecapture {

// Interleaved PCM in, AAC-LC (64 kbit/s, 44.1 kHz, mono) in an MPEG-4 audio
// file out, through FFmpeg's own AAC encoder. Any input rate, channel count and
// sample format FFmpeg knows is converted first.
class AacFileWriter {
 public:
  static constexpr int kSampleRate = 44'100;
  static constexpr int kBitRate = 64'000;

  AacFileWriter() = default;
  ~AacFileWriter();
  AacFileWriter(const AacFileWriter&) = delete;
  AacFileWriter& operator=(const AacFileWriter&) = delete;

  // `sampleFormat` is an AVSampleFormat of interleaved samples. Empty on success.
  QString open(const QString& path, int inputRate, int inputChannels, int sampleFormat);
  // `frames` samples per channel. Empty on success.
  QString write(const std::uint8_t* data, int frames);
  // Encodes what is left and completes the file. Empty on success.
  QString finish();
  // Drops everything without completing the file.
  void close();

  bool isOpen() const { return format_ != nullptr; }

 private:
  QString encodeFromFifo(bool all);
  QString drainPackets();

  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVStream* stream_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVAudioFifo* fifo_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::int64_t nextPts_ = 0;
  bool fileOpen_ = false;
};

}  // namespace talvio::voicecapture
