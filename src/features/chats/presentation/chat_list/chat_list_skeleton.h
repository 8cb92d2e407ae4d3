#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

// Placeholder rows while the chats load: one live region "Loading chats".
// Key "chatList.loading". Once on screen, it lays out and paints one row out of
// sight, so the fonts and text shaping of the first page load while the store opens.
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
  void prepareRowText();

  bool twoPane_;
  bool rowTextPrepared_ = false;
};

}  // namespace talvio
