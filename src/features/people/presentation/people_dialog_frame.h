#pragma once

#include "core/widgets/tl_framed_dialog.h"

#include <functional>
#include <optional>

namespace talvio {

class TlButton;

// The frame of every people dialog: a header with an optional Back button,
// the title and Close, and the content under it; at most 420 px wide.
class PeopleDialogFrame final : public TlFramedDialog {
  Q_OBJECT

 public:
  struct Params {
    // Prefix of the buttons' keys ("newChat" gives "newChat.close").
    QString keyPrefix;
    QString title;
    std::function<void()> onClose;
    // Given: a Back button stands before the title.
    std::function<void()> onBack{};
    // Fixed height; none: as tall as the content.
    std::optional<int> height{};
  };

  PeopleDialogFrame(Params params, QWidget* child, QWidget* parent = nullptr);

  TlButton* backButton() const { return back_; }

 private:
  TlButton* back_ = nullptr;
};

}  // namespace talvio
