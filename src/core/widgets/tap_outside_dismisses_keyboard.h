#pragma once

#include <QWidget>

namespace talvio {

// Shows its child and takes the keyboard focus away from a text field when a
// press lands outside that field.
class TapOutsideDismissesKeyboard final : public QWidget {
  Q_OBJECT

 public:
  explicit TapOutsideDismissesKeyboard(QWidget* child, QWidget* parent = nullptr);
  ~TapOutsideDismissesKeyboard() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace talvio
