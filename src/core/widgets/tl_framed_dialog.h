#pragma once

#include "core/theme/talvio_colors.h"
#include "core/widgets/tl_modal_route.h"

#include <QColor>

#include <functional>
#include <optional>
#include <vector>

namespace talvio {

class TlButton;
class TlText;

// The larger dialog frame: a header with the title (up to two lines) and a
// Close button, a free body and, when there are actions, a footer of buttons
// aligned to the end. `maxWidth` bounds its width; a fixed `height` is kept
// when the window has room for it. Announced as a dialog named by its title.
class TlFramedDialog : public TlRouteContent {
  Q_OBJECT

 public:
  struct Params {
    QString title;
    // The Close button; none closes the route the dialog lies in.
    std::function<void()> onClose;
    int maxWidth = 420;
    std::optional<int> height;
    QString closeKey;
    // Behind the body; none lets the frame's colour show.
    std::optional<ColorRole> bodyColor;
  };

  // Takes ownership of `child` and the actions.
  TlFramedDialog(Params params, QWidget* child, std::vector<QWidget*> actions = {}, QWidget* parent = nullptr);

  QRect placeIn(const QSize& window) const override;
  QSize sizeHint() const override;

  TlButton* closeButton() const { return close_; }
  QWidget* header() const { return header_; }
  QWidget* footer() const { return footer_; }
  QWidget* body() const { return child_; }
  TlText* titleText() const { return title_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Params params_;
  QWidget* header_ = nullptr;
  QWidget* footer_ = nullptr;
  QWidget* child_ = nullptr;
  TlText* title_ = nullptr;
  TlButton* close_ = nullptr;
};

}  // namespace talvio
