#pragma once

#include "core/theme/talvio_button_style.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace talvio {

class WidthClassWatcher;

// Circle and icon colours: brand, neutral, danger, warning.
enum class TlStateTone { brand, neutral, danger, warning };

// A centred state inside a pane or list, or a whole page (a card on two-pane
// windows, a phone page with the buttons at the bottom otherwise).
enum class TlStateLayout { centered, page };

// One button of a full-screen state. Without onPressed it is disabled.
struct TlStateAction {
  QString label;
  std::function<void()> onPressed;
  TlButtonVariant variant = TlButtonVariant::primary;
  QString key;
  bool busy = false;
};

struct TlFullScreenStateParams {
  QString icon;
  QString title;
  std::optional<QString> body;
  TlStateTone tone = TlStateTone::neutral;
  TlStateLayout layout = TlStateLayout::centered;
  std::vector<TlStateAction> actions;
  bool compact = false;
};

// The colours of a tone's circle and icon.
struct TlStateToneColors {
  ColorRole circle;
  ColorRole icon;
};
TlStateToneColors stateToneColors(TlStateTone tone);

// Fills a screen or pane with one message: a tinted circle with an icon, a
// title, an optional body, optional extra content (page layout only) and
// full-width buttons. Rebuilds its presentation when the window crosses the
// two-pane width, keeping the content widget.
class TlFullScreenState : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `content`.
  explicit TlFullScreenState(TlFullScreenStateParams params, QWidget* content = nullptr, QWidget* parent = nullptr);
  ~TlFullScreenState() override;

  const TlFullScreenStateParams& params() const { return params_; }
  QWidget* content() const { return content_; }

  enum class Presentation { centered, card, phonePage };
  Presentation presentation() const { return presentation_; }

 private:
  void rebuild();

  TlFullScreenStateParams params_;
  QPointer<QWidget> content_;
  WidthClassWatcher* watcher_ = nullptr;
  QWidget* body_ = nullptr;
  Presentation presentation_ = Presentation::centered;
};

}  // namespace talvio
