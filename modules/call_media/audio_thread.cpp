/*
 * Starts one worker thread on first use and runs work on it as queued calls to a QObject that
 * lives there, until a post routine ends it as the application is torn down.
 */
#include "audio_thread.h"

#include "realtime_rights.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace talvio::callmedia {

namespace {
AudioThread* audioThreadInstance = nullptr;
}  // namespace

AudioThread& AudioThread::instance() {
  if (!audioThreadInstance) {
    audioThreadInstance = new AudioThread();
    qAddPostRoutine(&AudioThread::stop);
  }
  return *audioThreadInstance;
}

AudioThread::AudioThread() {
  thread_.setObjectName(QStringLiteral("talvio-call-audio"));
  context_ = new QObject();
  context_->moveToThread(&thread_);
  // The thread calls into the client library (capture, echo cancelling).
  QObject::connect(&thread_, &QThread::started, [] { keepOffRealTimePriority(); });
  QObject::connect(&thread_, &QThread::finished, context_, &QObject::deleteLater);
  thread_.start();
}

void AudioThread::stop() {
  // Also reached from the client library's own exit routine, so a second call finds the thread
  // ended and returns.
  if (!audioThreadInstance || !audioThreadInstance->thread_.isRunning()) return;
  audioThreadInstance->thread_.quit();
  audioThreadInstance->thread_.wait();
}

void AudioThread::run(const std::function<void()>& work) {
  // A blocking queued call to the caller's own thread would deadlock, so the work runs directly.
  if (isCurrent()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(context_, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void AudioThread::post(std::function<void()> work) {
  QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

}  // namespace talvio::callmedia
