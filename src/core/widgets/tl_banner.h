#pragma once

#include "core/theme/talvio_colors.h"
#include "core/widgets/kit_container.h"

#include <optional>
#include <vector>

namespace talvio {

class TlText;

enum class TlBannerTone { warning, danger, success, info };

// A tone's colours and glyph.
struct TlBannerToneLook {
  ColorRole background;
  ColorRole border;
  ColorRole icon;
  QString glyph;
};
TlBannerToneLook bannerToneLook(TlBannerTone tone);

// An in-page message box: the tone's icon, an optional title, the message and
// optional actions. Stacked by default; with `inlineWhenWide`, actions and at
// least 580 px it becomes one row with the actions at the end. Announced to
// assistive technology when shown and when its texts change (a live region).
// Key: setObjectName("area.part").
class TlBanner : public KitContainer {
  Q_OBJECT

 public:
  static constexpr int inlineMinWidth = 580;

  // Takes ownership of the actions.
  TlBanner(TlBannerTone tone, QString message, std::optional<QString> title = std::nullopt,
           std::vector<QWidget*> actions = {}, bool inlineWhenWide = false, QWidget* parent = nullptr);

  TlBannerTone tone() const { return tone_; }
  // True while laid out as one row.
  bool isInline() const { return inline_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool inlineAt(int width) const;
  // Lays the parts out for `width`; returns the height needed.
  int arrange(int width, bool apply) const;

  TlBannerTone tone_;
  TlText* title_ = nullptr;
  TlText* message_ = nullptr;
  std::vector<QWidget*> actions_;
  bool inlineWhenWide_ = false;
  mutable bool inline_ = false;
  mutable int iconTop_ = 0;
};

}  // namespace talvio
