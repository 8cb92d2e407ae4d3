#pragma once

#include <QWidget>

namespace talvio {

// Keeps a bottom bar above an on-screen keyboard by padding it with the
// keyboard's height. Desktop windows have no such inset, so the bar shows as is.
class TlBottomBarSlot : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `child`.
  explicit TlBottomBarSlot(QWidget* child, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  // The height covered by an on-screen keyboard: none on this build.
  static int bottomViewInset() { return 0; }

 private:
  QWidget* child_;
};

}  // namespace talvio
