#pragma once

#include "core/widgets/mute_duration.h"
#include "core/widgets/tl_modal_route.h"

namespace talvio {

class MuteOption;
class TlScrollView;

// The mute choice as a bottom sheet (one-pane windows): a drag handle, the
// title, a note on unread counts, one option per duration and a full-width
// "Cancel". A tap on an option closes the sheet with that duration at once.
class TlMuteSheet : public TlRouteContent {
  Q_OBJECT

 public:
  TlMuteSheet(const QString& title, MuteDuration initial, QWidget* parent = nullptr);

  QRect placeIn(const QSize& window) const override;
  bool castsShadow() const override { return false; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TlScrollView* scroll_ = nullptr;
};

}  // namespace talvio
