#pragma once

#include <QWidget>

namespace talvio {

// A header or footer strip of a framed dialog: a 1 px `border` line along its
// top (`lineAtTop`) or its bottom edge.
class TlRuledStrip final : public QWidget {
 public:
  TlRuledStrip(bool lineAtTop, QWidget* parent = nullptr) : QWidget(parent), top_(lineAtTop) {}

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool top_;
};

}  // namespace talvio
