#pragma once

#include <QScrollArea>

namespace talvio {

// The kit's vertical scroll view: no frame, a transparent viewport, the page
// stretched to the viewport's width (and at least its height), no
// horizontal scrolling. Clips hard at its edges.
class TlScrollView : public QScrollArea {
  Q_OBJECT

 public:
  explicit TlScrollView(QWidget* parent = nullptr);

  // Takes ownership of `page`.
  void setPage(QWidget* page);
  QWidget* page() const { return widget(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

}  // namespace talvio
