#pragma once

#include "core/widgets/kit_widget.h"

#include <optional>

namespace talvio {

// The unread-count pill: the count ("999+" from 1000 on) in `on-brand` on
// `brand-600`, or `ink-muted` on `surface-sunken` for a muted chat. Spoken as
// `semanticsLabel`, else "N unread messages" with the exact count.
class TlCountBadge : public KitWidget {
  Q_OBJECT

 public:
  explicit TlCountBadge(int count = 0, bool muted = false, QWidget* parent = nullptr);

  void setCount(int count);
  void setMuted(bool muted);
  void setSemanticsLabel(std::optional<QString> label);

  int count() const { return count_; }
  bool muted() const { return muted_; }
  // The text in the pill.
  QString text() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int count_;
  bool muted_;
  std::optional<QString> semanticsLabel_;
};

}  // namespace talvio
