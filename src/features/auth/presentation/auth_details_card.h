#pragma once

#include "core/widgets/kit_widget.h"
#include "features/auth/presentation/auth_card_surface.h"

#include <QPointer>

#include <optional>
#include <vector>

namespace talvio {

class TlText;

// One row of a details card: a label and either a text value or a control.
struct AuthDetail {
  QString label;
  std::optional<QString> value;
  // Owned by the row once shown; used when there is no value.
  QWidget* trailing = nullptr;
};

// A label at the start and its value at the end of one line, 16 px apart at
// least; a value that does not fit goes to the next line, 4 px lower. Read by
// assistive technology as one element. Every row but the last has a 1 px rule
// along its bottom.
class DetailRow : public KitWidget {
  Q_OBJECT

 public:
  explicit DetailRow(AuthDetail detail, bool ruled, QWidget* parent = nullptr);

  bool isWrapped() const { return wrapped_; }
  bool isRuled() const { return ruled_; }
  QWidget* valueWidget() const { return value_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QString accessibleLabel() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Places the parts for `width`; returns the height needed.
  int arrange(int width, bool apply);

  AuthDetail detail_;
  bool ruled_;
  TlText* label_ = nullptr;
  QWidget* value_ = nullptr;
  bool wrapped_ = false;
};

// The card of label and value rows that describes a request or a device.
class AuthDetailsCard : public AuthCardSurface {
  Q_OBJECT

 public:
  explicit AuthDetailsCard(std::vector<AuthDetail> details, const QString& key = {}, QWidget* parent = nullptr);

  const std::vector<DetailRow*>& rows() const { return rows_; }

 private:
  std::vector<DetailRow*> rows_;
};

}  // namespace talvio
