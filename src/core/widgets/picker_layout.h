#pragma once

#include <QRect>
#include <QWidget>

#include <optional>
#include <vector>

namespace talvio {

// Stacks the people picker's pieces top to bottom, each as wide as the
// layout. The piece marked as the list gets whatever height the others leave
// of the available height, but never less than minListHeight; when that does
// not fit, the layout is taller than its space and the scroll view around it
// scrolls. Hidden pieces take no room. Painting and hit testing follow the
// children's order.
class PickerLayout : public QWidget {
  Q_OBJECT

 public:
  static constexpr int minListHeight = 128;

  explicit PickerLayout(QWidget* parent = nullptr);

  // Marks (or unmarks) `child` as the list; its layout runs again when the mark changes.
  static void markList(QWidget* child, bool isList);
  static bool isList(const QWidget* child);
  // The list's height for the available height (none: unbounded) and the other pieces' sum.
  static int listHeight(std::optional<int> available, int others);

  // The height of the space the picker is given; none while unbounded. A change lays it out again.
  void setAvailableHeight(std::optional<int> height);
  std::optional<int> availableHeight() const { return available_; }

  // Where the pieces go for a width, without placing them (the dry layout).
  struct Plan {
    std::vector<std::pair<QWidget*, QRect>> pieces;
    int listHeight = 0;
    int height = 0;
  };
  Plan plan(int width) const;
  // Places the pieces at the current width.
  void apply();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<QWidget*> pieces() const;
  // Asks the scroll view around the layout, if any, to fit it again.
  void refit();

  std::optional<int> available_;
};

}  // namespace talvio
