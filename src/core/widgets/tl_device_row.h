#pragma once

#include "core/widgets/kit_container.h"
#include "core/widgets/tl_status_badge.h"

#include <optional>
#include <vector>

namespace talvio {

class TlText;

// The card of one signed-in device: an icon well, the name with an optional
// status badge (wrapping under the name when it does not fit), a detail
// line, optional actions and an optional error line. Actions sit beside the
// text in two-pane windows with at least 560 px inside the insets, under it
// otherwise. The error line is a live region. Key: setObjectName("devices.row.<id>").
class TlDeviceRow : public KitContainer {
  Q_OBJECT

 public:
  static constexpr int inlineMinWidth = 560;

  struct Params {
    QString icon;
    QString title;
    QString detail;
    std::optional<TlDeviceStatus> status;
    std::optional<QString> error;
  };

  // Takes ownership of the actions.
  explicit TlDeviceRow(Params params, std::vector<QWidget*> actions = {}, QWidget* parent = nullptr);

  // Shows, changes or removes the error line; a shown change is announced.
  void setError(std::optional<QString> error);

  bool isInline() const { return inline_; }
  TlText* titleText() const { return title_; }
  TlStatusBadge* badge() const { return badge_; }
  TlText* errorText() const { return error_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool inlineAt(int width) const;
  // Lays the block of title, badge and detail out at `origin`; returns its height.
  int arrangeTexts(QPoint origin, int width, bool apply) const;
  int arrange(int width, bool apply) const;

  Params params_;
  std::vector<QWidget*> actions_;
  TlText* title_ = nullptr;
  TlStatusBadge* badge_ = nullptr;
  TlText* detail_ = nullptr;
  TlText* error_ = nullptr;
  mutable bool inline_ = false;
  mutable QRect well_;
};

}  // namespace talvio
