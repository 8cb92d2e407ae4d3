#pragma once

#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_tap_target.h"
#include "features/chats/domain/chat.h"

#include <QString>

#include <functional>
#include <optional>

namespace talvio {

// The tick box of a forward row: filled brand-600 with a check mark when ticked.
class ForwardCheckBox final : public KitWidget {
  Q_OBJECT

 public:
  explicit ForwardCheckBox(bool checked, QWidget* parent = nullptr);
  bool checked() const { return checked_; }
  QSize sizeHint() const override { return {22, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool checked_ = false;
};

// One chat the message can be forwarded to: avatar, title, subtitle and the
// tick box; a tap toggles it. Key "forward.row.<chatId>".
class ForwardRow final : public TlTapTarget {
  Q_OBJECT

 public:
  // `jobTitle`: the direct peer's job title, once known.
  ForwardRow(const Chat& chat, bool selected, std::optional<QString> jobTitle, std::function<void()> onTap,
             QWidget* parent = nullptr);

  QString title() const { return title_; }
  std::optional<QString> subtitle() const { return subtitle_; }
  bool selected() const { return selected_; }

  QSize sizeHint() const override { return {320, 64}; }
  QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
  QString accessibleLabel() const override { return title_; }
  QAccessible::State accessibleState() const override;

 private:
  QString title_;
  std::optional<QString> subtitle_;
  bool selected_ = false;
};

}  // namespace talvio
