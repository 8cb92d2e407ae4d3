#pragma once

#include "core/widgets/mute_duration.h"
#include "core/widgets/tl_modal_route.h"

#include <vector>

namespace talvio {

class MuteOption;
class TlScrollView;

// The mute choice as a centred dialog (two-pane windows): a header with the
// title and Close, the options (a tap moves the check, the chosen row has
// the focus) and a footer with "Cancel" and "Mute", which closes with the
// current choice. In a short window the header and options scroll and the
// footer takes at most half of the height.
class TlMuteDialog : public TlRouteContent {
  Q_OBJECT

 public:
  static constexpr int maxWidth = 360;

  TlMuteDialog(const QString& title, MuteDuration initial, QWidget* parent = nullptr);

  MuteDuration choice() const { return choice_; }

  QRect placeIn(const QSize& window) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void choose(MuteDuration value);
  int naturalHeight(int width) const;

  MuteDuration choice_;
  std::vector<MuteOption*> options_;
  TlScrollView* top_ = nullptr;
  TlScrollView* footer_ = nullptr;
};

}  // namespace talvio
