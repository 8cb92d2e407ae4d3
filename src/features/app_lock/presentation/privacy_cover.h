#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

// A plain `surface` with the logo in the middle, laid over the app's content
// while it is in the background, so that task switchers and screenshots show
// no messages. Key "appLock.privacyCover".
class PrivacyCover final : public KitWidget {
  Q_OBJECT

 public:
  explicit PrivacyCover(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace talvio
