#pragma once

#include "features/calls/domain/call_video.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace talvio {

// Paints one video view of a call: the latest frame covering the widget
// (cropped, never letterboxed), mirrored when the view says so; nothing but
// the background while there is no frame. Its element key is the view's.
class CallVideoWidget : public QWidget {
 public:
  explicit CallVideoWidget(QWidget* parent = nullptr);
  ~CallVideoWidget() override;

  void setView(std::optional<CallVideoView> view);
  const std::optional<CallVideoView>& view() const { return view_; }
  // The last frame it drew; null before the first.
  QImage lastFrame() const { return last_; }
  // While holding, the last frame stays drawn when no new one is there (a
  // picture that stopped or went with its view); `frame` seeds it.
  void setHolding(bool holding);
  void holdFrame(QImage frame);
  // How many frames were painted (tests, benchmarks).
  std::uint64_t paintedFrames() const { return painted_; }

  // The part of a `frame` that covers a box of `size`, centred.
  static QRect coverSource(QSize frame, QSize size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void detach();

  std::optional<CallVideoView> view_;
  QImage last_;
  bool holding_ = false;
  int listener_ = 0;
  std::uint64_t painted_ = 0;
};

}  // namespace talvio
