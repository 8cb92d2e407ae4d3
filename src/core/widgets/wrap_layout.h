#pragma once

#include <QRect>
#include <QWidget>

#include <vector>

namespace talvio {

// Places widgets at their preferred sizes in lines inside `area`, `spacing`
// apart, wrapping to a new line `runSpacing` below; each line is aligned to
// the start, centre or end, and its widgets are centred on each other.
// Returns the height used. With `apply` false it only measures.
int wrapWidgets(const std::vector<QWidget*>& widgets, const QRect& area, int spacing, int runSpacing,
                Qt::Alignment alignment, bool apply = true);

// A box of widgets laid out by wrapWidgets, as high as its lines need.
class TlWrap : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of the widgets.
  TlWrap(std::vector<QWidget*> widgets, int spacing, int runSpacing, Qt::Alignment alignment,
         QWidget* parent = nullptr);

  const std::vector<QWidget*>& widgets() const { return widgets_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<QWidget*> widgets_;
  int spacing_;
  int runSpacing_;
  Qt::Alignment alignment_;
};

}  // namespace talvio
