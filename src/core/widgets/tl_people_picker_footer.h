#pragma once

#include <QRectF>
#include <QWidget>

#include <vector>

namespace talvio {

class KitWidget;

// The bar under a people list: how many people are selected and the buttons
// that act on them. Count and buttons share a line when there is room; else
// the buttons go under the count, aligned to the end. Key "peoplePicker.footer".
class TlPeoplePickerFooter : public QWidget {
  Q_OBJECT

 public:
  // The buttons are taken over by the footer, in reading order.
  TlPeoplePickerFooter(int count, std::vector<QWidget*> buttons, bool dense = false, bool safeArea = false,
                       QWidget* parent = nullptr);

  static constexpr double runGap = 8;
  static constexpr double buttonGap = 8;

  int count() const { return count_; }
  bool dense() const { return dense_; }
  void setDense(bool dense);
  double gap() const { return dense_ ? 8 : 16; }
  KitWidget* countText() const { return countText_; }
  const std::vector<QWidget*>& buttons() const { return buttons_; }

  // Where the count and the button group go inside the insets for a width.
  struct Placement {
    QRectF count;
    QRectF buttons;
    bool stacked = false;
    double height = 0;
  };
  Placement placementFor(double innerWidth) const;
  // The size of the button group laid out within `width`: lines of buttons 8 px apart.
  QSizeF buttonGroupSize(double width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QMargins insets() const;
  // Places the buttons of the group inside `group` (widget coordinates) when `place` is set.
  QSizeF layoutButtons(double width, const QRectF* group) const;
  void relayout();

  int count_;
  std::vector<QWidget*> buttons_;
  bool dense_;
  bool safeArea_;
  KitWidget* countText_;
};

}  // namespace talvio
