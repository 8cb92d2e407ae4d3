#include "encoder_thread.h"

namespace talvio::voicecapture {

EncoderThread::~EncoderThread() { cancel(); }

QString EncoderThread::open(const QString& path, int inputRate, int inputChannels, int sampleFormat,
                            int frameBytes) {
  cancel();
  const QString opened = writer_.open(path, inputRate, inputChannels, sampleFormat);
  if (!opened.isEmpty()) return opened;
  frameBytes_ = frameBytes;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    queue_.clear();
    ending_ = false;
    complete_ = false;
    failure_.clear();
    result_.clear();
  }
  thread_ = std::thread([this] { run(); });
  return {};
}

void EncoderThread::write(QByteArray pcm) {
  if (pcm.isEmpty()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (ending_) return;
    queue_.push_back(std::move(pcm));
  }
  wake_.notify_one();
}

QString EncoderThread::failure() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

QString EncoderThread::finish() { return end(true); }

void EncoderThread::cancel() {
  if (thread_.joinable()) end(false);
}

QString EncoderThread::end(bool complete) {
  if (!thread_.joinable()) return QStringLiteral("not recording");
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    complete_ = complete;
    if (!complete) queue_.clear();
  }
  wake_.notify_one();
  thread_.join();
  const std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

void EncoderThread::run() {
  for (;;) {
    QByteArray pcm;
    bool ending = false;
    bool complete = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      if (!queue_.empty()) {
        pcm = std::move(queue_.front());
        queue_.pop_front();
      } else {
        ending = ending_;
        complete = complete_;
      }
    }
    if (ending) {
      QString result;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        result = failure_;
      }
      if (complete && result.isEmpty()) {
        result = writer_.finish();
      } else {
        writer_.close();
      }
      const std::lock_guard<std::mutex> lock(mutex_);
      result_ = complete ? result : QString();
      return;
    }
    bool failed = false;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      failed = !failure_.isEmpty();
    }
    if (failed || frameBytes_ <= 0) continue;
    const QString written =
        writer_.write(reinterpret_cast<const std::uint8_t*>(pcm.constData()), int(pcm.size() / frameBytes_));
    if (!written.isEmpty()) {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (failure_.isEmpty()) failure_ = written;
    }
  }
}

}  // namespace talvio::voicecapture
