#pragma once

#include "core/widgets/kit_container.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_composer.h"

namespace talvio {

class LoopState;
class TlText;

// The recording dot: a 10 px `danger` circle whose opacity runs 1 → 0.45 → 1
// every second while looping animations are allowed; otherwise it rests at
// full opacity.
class TlComposer::RecordingDot final : public KitWidget {
 public:
  static constexpr int diameter = 10;

  explicit RecordingDot(QWidget* parent = nullptr);

  // The dot's opacity now.
  double opacity() const;
  bool moving() const;

  QSize sizeHint() const override { return {diameter, diameter}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  LoopState* loop_ = nullptr;
};

// What replaces the field while a voice message is recorded: the round
// discard button (its `danger` look while the hold is over the discard
// distance), then a pill with the recording dot, the elapsed time and the
// status text.
class TlComposer::RecordingBar final : public KitContainer {
 public:
  class DiscardButton;

  explicit RecordingBar(QWidget* parent = nullptr);

  void setRecording(const TlComposerRecording& recording);

  DiscardButton* discard() const { return discard_; }
  RecordingDot* dot() const { return dot_; }

 private:
  class Pill;
  DiscardButton* discard_ = nullptr;
  Pill* pill_ = nullptr;
  RecordingDot* dot_ = nullptr;
  TlText* elapsed_ = nullptr;
  TlText* status_ = nullptr;
};

}  // namespace talvio
