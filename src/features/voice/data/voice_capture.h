#pragma once

#include <QString>

#include <functional>

// What the voice capture module offers the app. The module (opened with the
// first recording) holds Qt Multimedia and the encoder, so that start-up maps
// neither; the app sees only this interface.
namespace talvio::voicecapture {

// One recording at a time from the system's default input, written as AAC-LC
// at 64 kbit/s, 44.1 kHz, mono, in an MPEG-4 audio (.m4a) file, never longer
// than the time it ran. The encoder and the file writes run on a thread of
// the module's own. UI thread only, except `finishFile`.
class Recorder {
 public:
  virtual ~Recorder() = default;

  // True when the system has an audio input to record from.
  virtual bool hasInput() = 0;
  // Starts recording into the file at `path` (created or replaced). Empty
  // when it runs, else what failed, in words of our own.
  virtual QString start(const QString& path) = 0;
  // The loudest sample since the previous call, in dBFS (0 is full scale);
  // NaN when no sound has arrived since.
  virtual double takePeakDbfs() = 0;
  // The recording ends at this moment: sound due until now is still taken as
  // it comes, none after.
  virtual void markEnd() = 0;
  // True once the sound due until the end has arrived (or the input is gone).
  virtual bool caughtUp() = 0;
  // Ends the input. Empty when nothing failed so far.
  virtual QString stopCapture() = 0;
  // After `stopCapture`: encodes what is left and completes the file, waiting
  // for the encoder. Empty when the file is whole. Any thread.
  virtual QString finishFile() = 0;
  // Ends the recording without completing the file; the caller deletes it.
  virtual void cancel() = 0;
  virtual bool isRecording() const = 0;
};

struct Config {
  // Lines for the developer log, at a level of the app's log.
  std::function<void(int level, const QString& message)> log;
};

using OpenFunction = Recorder* (*)(const Config* config, QString* error);
inline constexpr const char* kOpenSymbol = "talvio_voice_capture_open";
inline constexpr const char* kModuleFile = "libtalvio_voice_capture.so";

}  // namespace talvio::voicecapture
