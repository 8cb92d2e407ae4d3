#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

// Placeholder rows while the chats load: one live region "Loading chats".
// Key "chatList.loading".
class ChatListSkeleton final : public KitWidget {
  Q_OBJECT
 public:
  static constexpr int rowCount = 16;

  explicit ChatListSkeleton(bool twoPane, QWidget* parent = nullptr);
  // The two bar widths of row i.
  static std::pair<int, int> barWidths(int row);

  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool twoPane_;
};

}  // namespace talvio
