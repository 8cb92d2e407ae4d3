/*
 * Checks how a call's picture is cropped to its box and painted. The cropping test passes plain
 * sizes to a static function and needs no widget. The painting test connects a frame source to a
 * widget through a view, pushes one frame and reads the colours back from a grab, then takes the
 * view away again.
 */
#include "features/calls/presentation/widgets/call_video_widget.h"
#include "support/eventually.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <map>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Frames a test puts in by hand; listeners are told at once.
class HandFrames : public VideoFrames {
 public:
  QImage latest() const override { return frame; }
  std::uint64_t frameCount() const override { return count; }
  int addListener(std::function<void()> changed) override {
    listeners[++next] = std::move(changed);
    return next;
  }
  void removeListener(int id) override { listeners.erase(id); }
  void put(QImage image) {
    frame = std::move(image);
    ++count;
    // Walks the live map, so a listener must not remove itself during put().
    for (auto& [id, listener] : listeners) listener();
  }
  QImage frame;
  std::uint64_t count = 0;
  std::map<int, std::function<void()>> listeners;
  int next = 0;
};

TEST(CallVideoWidget, AFrameCoversTheBoxCutEvenly) {
  struct Case {
    QSize frame;
    QSize box;
    QRect source;
  };
  // The source keeps the box's proportions and is centred: for 300x300 a 540 wide square starts at
  // (960 - 540) / 2 = 210. The upright frame needs 540 * 540 / 960 = 303.75 rows, rounded to 304,
  // starting at 328.
  const Case cases[] = {
      {{960, 540}, {960, 540}, {0, 0, 960, 540}},
      {{960, 540}, {480, 270}, {0, 0, 960, 540}},
      {{960, 540}, {300, 300}, {210, 0, 540, 540}},   // a square box: the sides go
      {{960, 540}, {960, 270}, {0, 135, 960, 270}},   // a wide box: top and bottom go
      {{540, 960}, {960, 540}, {0, 328, 540, 304}},   // an upright frame in a wide box
      {{960, 540}, {0, 0}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CallVideoWidget::coverSource(c.frame, c.box), c.source) << c.box.width();
}

TEST(CallVideoWidget, PaintsTheLatestFrameMirroredWhenAsked) {
  auto frames = std::make_shared<HandFrames>();
  CallVideoWidget widget;
  widget.resize(200, 100);
  widget.setView(CallVideoView{frames, /*mirror=*/true, QStringLiteral("call.localVideo.live")});
  EXPECT_EQ(widget.objectName(), QStringLiteral("call.localVideo.live"));
  // Left half red, right half blue.
  QImage frame(200, 100, QImage::Format_RGBA8888);
  QPainter painter(&frame);
  painter.fillRect(0, 0, 100, 100, Qt::red);
  painter.fillRect(100, 0, 100, 100, Qt::blue);
  painter.end();
  frames->put(frame);
  const QImage shown = widget.grab().toImage();
  // Frame and box are both 200x100, so nothing is cropped and column 20 mirrors to column 179, in
  // the blue half.
  EXPECT_EQ(QColor(shown.pixel(20, 50)), QColor(Qt::blue)) << "mirrored: the right half shows on the left";
  EXPECT_EQ(QColor(shown.pixel(180, 50)), QColor(Qt::red));
  EXPECT_GE(widget.paintedFrames(), 1u);

  widget.setView(std::nullopt);
  // Dropping the view must also unsubscribe, or the source would keep calling into the widget.
  EXPECT_TRUE(frames->listeners.empty());
  EXPECT_EQ(QColor(widget.grab().toImage().pixel(20, 50)), QColor(Qt::black));
}

}  // namespace
}  // namespace talvio
