#pragma once

#include "core/di/provider_container.h"
#include "core/widgets/tl_tap_target.h"
#include "features/messages/domain/message.h"

namespace talvio {

// A square thumbnail of a shared photo or video (a play mark on videos); a
// tap runs `onTap`. Labelled "Photo" or "Video" for assistive technology.
class SharedMediaTile final : public TlTapTarget {
  Q_OBJECT
 public:
  SharedMediaTile(ProviderContainer& container, const Message& message, int side, std::function<void()> onTap,
                  QWidget* parent = nullptr);
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool video_ = false;
  QWidget* mark_ = nullptr;
};

}  // namespace talvio
