#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

// The right-hand pane on wide windows before a chat is opened.
// Key "desktop.noChatSelected".
class NoChatSelected final : public KitWidget {
  Q_OBJECT
 public:
  explicit NoChatSelected(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace talvio
