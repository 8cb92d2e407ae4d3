#pragma once

#include "core/di/notifier.h"
#include "core/domain/result.h"
#include "core/utils/lifetime.h"
#include "features/messages/domain/message.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class VoicePlayer;
struct VoicePlayerSnapshot;

struct VoicePlaybackState {
  // The client id and chat of the message being played.
  std::optional<QString> messageId;
  std::optional<QString> chatId;
  bool playing = false;
  // The source is being resolved.
  bool loading = false;
  std::chrono::microseconds position{0};
  // The length progress is measured against; zero while unknown.
  std::chrono::microseconds duration{0};

  bool operator==(const VoicePlaybackState&) const = default;
  bool isCurrent(const Message& message) const { return messageId == message.clientId; }
};

// Voice messages play one at a time, in any chat: starting one stops the one
// before. Failures that come later reach the callback of the call that
// started or last moved the message.
class VoicePlayback final : public Notifier<VoicePlaybackState> {
 public:
  VoicePlaybackState build(Ref& ref) override;

  QCoro::Task<Result<void>> toggle(Message message, std::function<void()> onFailure);
  // `fraction` of the length, within 0..1.
  QCoro::Task<Result<void>> seek(Message message, double fraction, std::function<void()> onFailure);
  void pause();
  // Stops playback when the current message is of this chat.
  void stopIn(const QString& chatId);

 private:
  // `renewal`: a second start after the address failed to play.
  QCoro::Task<Result<void>> startAt(Message message, std::chrono::microseconds start, std::function<void()> onFailure,
                                    bool renewal = false);
  void follow(const VoicePlayerSnapshot& snapshot);

  std::shared_ptr<VoicePlayer> player_;
  std::function<void()> onFailure_;
  // The message started last, whether it plays from storage, and whether its
  // address was asked for afresh already.
  std::optional<Message> started_;
  bool fromStorage_ = false;
  bool renewed_ = false;
  bool following_ = false;
  Lifetime lifetime_;
};

extern const NotifierProvider<VoicePlayback> voicePlaybackProvider;

}  // namespace talvio
