#pragma once

#include "core/widgets/kit_widget.h"

#include <optional>

namespace talvio {

// A file-like line in a bubble: an icon tile, the name and an optional detail.
class TlBubbleAttachment : public KitWidget {
  Q_OBJECT

 public:
  TlBubbleAttachment(QString icon, QString title, std::optional<QString> detail = std::nullopt,
                     QWidget* parent = nullptr);

  QString title() const { return title_; }
  // The 40 px tile in widget coordinates.
  QRectF tileRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {52, sizeHint().height()}; }
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  QString title_;
  std::optional<QString> detail_;
};

}  // namespace talvio
