#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

class TlText;

// The form-wide error under the fields of the sign-in and password forms: an
// alert icon level with the first line and the message in `danger`, wrapping
// as far as it needs. One node and a live region, so that a screen reader
// announces it when it shows and whenever the message changes. The caller
// gives it its form's key ("changePassword.error").
class AuthInlineError : public KitWidget {
  Q_OBJECT

 public:
  static constexpr int iconSize = 20;
  static constexpr int gap = 8;

  explicit AuthInlineError(QString message, QWidget* parent = nullptr);

  void setMessage(QString message);
  QString message() const { return message_; }
  TlText* messageText() const { return text_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
  QString accessibleLabel() const override { return message_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString message_;
  TlText* text_ = nullptr;
};

}  // namespace talvio
