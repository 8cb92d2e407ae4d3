#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>

class QHBoxLayout;
class QVariantAnimation;

namespace talvio {

// A row of thumbnails of one size that scrolls sideways once it is wider than
// its place: the wheel scrolls it, and a thumbnail that takes the focus is
// brought into view. Narrower rows sit at the start, or in the middle when
// `centred`.
class MediaThumbStrip final : public QScrollArea {
  Q_OBJECT
 public:
  // `padding`: before the first and after the last entry; `gap`: between two.
  MediaThumbStrip(int padding, int gap, bool centred, QWidget* parent = nullptr);

  // The entries, in order, replacing those there were (which are deleted).
  void setEntries(const QList<QWidget*>& entries);
  QWidget* entry(int index) const;
  int count() const { return int(entries_.size()); }

  // Scrolls just far enough that entry `index` shows whole, with the padding
  // beside it; `centre` puts it in the middle instead, as far as the strip
  // scrolls. Animated over 200 ms unless `animated` is false or the platform
  // asks for reduced motion.
  void reveal(int index, bool animated);
  void centre(int index, bool animated);
  // Where a reveal or centring ends (the current offset when none runs).
  int targetOffset() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  // The entry's left and right edges in the content.
  std::pair<int, int> spanOf(int index) const;
  void scrollTo(int offset, bool animated);

  int padding_;
  int gap_;
  QWidget* content_ = nullptr;
  QHBoxLayout* row_ = nullptr;
  QList<QPointer<QWidget>> entries_;
  QVariantAnimation* motion_ = nullptr;
  int target_ = -1;
};

}  // namespace talvio
