#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

class TlText;

// A form-wide error under the fields: an alert icon and the message in
// `danger`, wrapping as needed with the icon level with the first line. A
// live region, so a new message is announced.
class AuthInlineError : public KitWidget {
  Q_OBJECT

 public:
  explicit AuthInlineError(QString message, QWidget* parent = nullptr);

  void setMessage(QString message);
  QString message() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QString accessibleLabel() const override { return message(); }
  QAccessible::Role accessibleRole() const override { return QAccessible::AlertMessage; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TlText* text_ = nullptr;
};

}  // namespace talvio
