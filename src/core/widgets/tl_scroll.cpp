#include "core/widgets/tl_scroll.h"

namespace talvio {

TlScrollView::TlScrollView(QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // Not a stop of its own: it scrolls to whatever inside takes the focus.
  setFocusPolicy(Qt::NoFocus);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
}

void TlScrollView::setPage(QWidget* page) {
  setWidget(page);
  // setWidget() turns the page's background on; the scroll view is see-through.
  page->setAutoFillBackground(false);
}

// As tall as the page wants to be, so that a scroll view inside a column takes only what it needs.
QSize TlScrollView::sizeHint() const {
  if (!widget()) return QScrollArea::sizeHint();
  const QSize page = widget()->sizeHint();
  const int w = width() > 0 ? width() : page.width();
  const int h = widget()->hasHeightForWidth() ? widget()->heightForWidth(w) : page.height();
  return {page.width(), h};
}

QSize TlScrollView::minimumSizeHint() const { return {0, 0}; }

}  // namespace talvio
