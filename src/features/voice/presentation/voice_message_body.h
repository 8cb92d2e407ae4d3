#pragma once

#include "core/domain/app_failure.h"
#include "core/utils/lifetime.h"
#include "core/widgets/kit_widget.h"
#include "features/messages/domain/message.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

namespace talvio {

class ProviderContainer;
class TlSpinner;
class TlText;
struct VoicePlaybackState;

// What one message shows of the playback state.
struct VoiceProgress {
  bool current = false;
  std::chrono::microseconds duration{0};
  bool loading = false;
  bool playing = false;
  std::chrono::microseconds position{0};
  bool operator==(const VoiceProgress&) const = default;
};
VoiceProgress voiceProgressOf(const VoicePlaybackState& state, const Message& message);

// The inputs of a drawn waveform; a repaint is needed only when they differ
// (levels compared value by value, a NaN counting as a difference).
struct WaveformLook {
  QList<double> levels;
  int barCount = 1;
  double progress = 0;
  QColor played;
  QColor rest;
  bool rightToLeft = false;
  bool operator==(const WaveformLook& other) const;
};
// Bars centred in `box`; the played ones grow from the start edge.
void paintWaveform(QPainter& painter, const QRectF& box, const WaveformLook& look);

// The round play or pause button of a voice message (a spinner while loading).
class VoicePlayButton final : public KitWidget {
 public:
  VoicePlayButton(bool outgoing, std::function<void()> onPress, QWidget* parent = nullptr);
  void setProgress(bool playing, bool loading);
  bool playing() const { return playing_; }
  bool loading() const { return loading_; }

  QSize sizeHint() const override { return {44, 44}; }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override;
  bool accessiblePress() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool outgoing_;
  std::function<void()> onPress_;
  bool playing_ = false;
  bool loading_ = false;
  TlSpinner* spinner_ = nullptr;
};

// The bars of a voice message; a click or a drag seeks to that point.
class VoiceWaveform final : public KitWidget {
 public:
  VoiceWaveform(bool outgoing, std::function<void(double)> onSeek, QWidget* parent = nullptr);
  void setLook(QList<double> levels, int barCount, double progress);
  const WaveformLook& look() const { return look_; }

  QSize sizeHint() const override { return {look_.barCount * 6 - 3, 28}; }
  QSize minimumSizeHint() const override { return {3, 28}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void seekAt(double x);

  bool outgoing_;
  std::function<void(double)> onSeek_;
  WaveformLook look_;
  bool dragging_ = false;
};

// The body of a voice message's bubble: play button, waveform, time.
// Playback goes through the application's one voice playback.
class VoiceMessageBody final : public QWidget {
 public:
  VoiceMessageBody(ProviderContainer& container, Message message, bool outgoing, QWidget* parent = nullptr);

  VoicePlayButton* button() const { return button_; }
  VoiceWaveform* waveform() const { return waveform_; }
  QString timeText() const;

 private:
  void show(const VoiceProgress& progress);
  void toggle();
  void seek(double fraction);

  ProviderContainer& container_;
  Message message_;
  VoicePlayButton* button_ = nullptr;
  VoiceWaveform* waveform_ = nullptr;
  TlText* time_ = nullptr;
  Lifetime lifetime_;
};

// The play or pause of a voice message for assistive technology: "Pause
// voice message" while it is the one playing, "Play voice message" otherwise;
// both toggle its playback. Failures show on the messenger of `context`.
struct VoiceSemanticsAction {
  std::function<QString()> label;
  std::function<void()> run;
};
VoiceSemanticsAction voiceSemanticsAction(QWidget* context, ProviderContainer& container, const Message& message);

// Shows "The voice message could not be played." (or the no-connection text)
// on the messenger of `context`, while that messenger is there.
std::function<void(const AppFailure&)> voiceFailureNote(QWidget* context);

}  // namespace talvio
