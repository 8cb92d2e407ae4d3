#pragma once

#include <QObject>
#include <QThread>

#include <functional>

namespace talvio::callmedia {

// The one thread of the process that captures and plays call sound: the
// microphone's and the speaker's Qt objects live and are served here, so
// that nothing on the UI thread (layout, painting, a module being opened, a
// slow bus call) can make them miss a buffer. Made on first use; ends when
// the application does.
class AudioThread {
 public:
  static AudioThread& instance();

  // An object whose slots run on this thread (the context of connections).
  QObject* context() const { return context_; }
  bool isCurrent() const { return QThread::currentThread() == &thread_; }
  // Runs `work` here and waits for it (at once when called from here).
  void run(const std::function<void()>& work);
  // Runs `work` here later.
  void post(std::function<void()> work);
  // Ends the thread, when it was started (the application's end; the client
  // library is disposed of after it).
  static void stop();

 private:
  AudioThread();

  QThread thread_;
  QObject* context_ = nullptr;
};

}  // namespace talvio::callmedia
