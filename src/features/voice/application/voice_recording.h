#pragma once

#include "core/di/notifier.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"
#include "core/utils/reactive/subscription.h"
#include "core/utils/stopwatch.h"
#include "features/voice/domain/voice_recording_state.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace talvio {

// The one voice recording of the application: at most one at a time, in the
// chat whose composer started it. A recording under a second, one whose file
// could not be completed, and one the sender refuses are deleted, never sent.
class VoiceRecording final : public Notifier<VoiceRecordingState> {
 public:
  VoiceRecordingState build(Ref& ref) override;

  QCoro::Task<VoiceStartOutcome> start(QString chatId, bool byTap);
  QCoro::Task<VoiceFinishOutcome> finish();
  // Always VoiceDiscarded.
  QCoro::Task<VoiceFinishOutcome> discard();
  // Discards the recording when it belongs to this chat.
  void discardIn(const QString& chatId);
  void setOverDiscard(bool over);

 private:
  QCoro::Task<VoiceStartOutcome> startSteps(QString chatId, bool byTap);
  QCoro::Task<VoiceFinishOutcome> send(RecordedVoice voice, QString chatId);
  void stopTimers();
  void tick();

  std::optional<Stopwatch> stopwatch_;
  std::unique_ptr<TimerHandle> ticker_;
  Subscription levelSubscription_;
  QList<double> levels_;
  std::optional<QString> path_;
  bool starting_ = false;
  std::optional<VoiceFinishRequest> pending_;
  Lifetime lifetime_;
};

extern const NotifierProvider<VoiceRecording> voiceRecordingProvider;

}  // namespace talvio
