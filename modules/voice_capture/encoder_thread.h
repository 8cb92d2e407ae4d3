#pragma once

#include "aac_file_writer.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace talvio::voicecapture {

// Encodes and writes a recording on a thread of its own, so that the input's
// thread never waits for the encoder or the disk: PCM goes in as it arrives,
// the file is completed (or dropped) at the end.
class EncoderThread {
 public:
  EncoderThread() = default;
  ~EncoderThread();
  EncoderThread(const EncoderThread&) = delete;
  EncoderThread& operator=(const EncoderThread&) = delete;

  // Opens the file (on the calling thread, so a failure is told at once) and
  // starts the thread. `frameBytes` is the size of one frame of the input.
  QString open(const QString& path, int inputRate, int inputChannels, int sampleFormat, int frameBytes);
  // Queues interleaved PCM, whole frames. Any thread.
  void write(QByteArray pcm);
  // The first failure of a write so far, or empty. Any thread.
  QString failure() const;
  // Encodes what is queued, completes the file and ends the thread. Empty
  // when the file is whole. Blocks until done: call it off the UI thread.
  QString finish();
  // Drops what is queued and the file's completion, and ends the thread.
  void cancel();

  bool isRunning() const { return thread_.joinable(); }

 private:
  void run();
  QString end(bool complete);

  AacFileWriter writer_;
  int frameBytes_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QByteArray> queue_;
  bool ending_ = false;
  bool complete_ = false;
  QString failure_;
  QString result_;
};

}  // namespace talvio::voicecapture
