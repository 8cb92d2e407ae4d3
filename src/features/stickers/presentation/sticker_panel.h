#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/kit_widget.h"
#include "features/stickers/domain/sticker.h"

#include <QList>
#include <QPointer>

#include <functional>

namespace talvio {

class TlVirtualList;

// The two sizes of sticker grids.
enum class StickerPanelLayout { phone, desktop };

struct StickerGridMetrics {
  int columns;
  int largestCell;
  int tabSidePadding;
  int gridBottomPadding;
  static StickerGridMetrics of(StickerPanelLayout layout);
};

// The cell side of the panel's grid for the width W: the layout's largest
// cell or (W − 32 − (columns − 1) × 8) ÷ columns, whichever is smaller.
int stickerPanelCellSize(StickerPanelLayout layout, int width);

// The composer's sticker panel: the recent stickers and one tab per pack in
// the user's panel; picking a sticker calls `onSticker`. Key "stickers.panel".
class StickerPanel final : public KitWidget {
  Q_OBJECT
 public:
  StickerPanel(ProviderContainer& container, StickerPanelLayout layout, std::function<void(const Sticker&)> onSticker,
               std::function<void(const QString&)> navigate = {}, QWidget* parent = nullptr);

  QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
  QString accessibleLabel() const override;
  // The stickers the panel shows now, and the pack shown (none: the recent ones).
  const QList<Sticker>& shownStickers() const { return shown_; }
  std::optional<QString> shownPackId() const { return shownPack_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void pick(const Sticker& sticker);
  QWidget* message(const QString& key, std::optional<QString> text, QWidget* action);
  QWidget* grid();

  ProviderContainer& container_;
  StickerPanelLayout layout_;
  std::function<void(const Sticker&)> onSticker_;
  std::function<void(const QString&)> navigate_;
  QList<Sticker> shown_;
  std::optional<QString> shownPack_;
  QPointer<QWidget> content_;
  QPointer<TlVirtualList> grid_;
  int gridWidth_ = -1;
  Lifetime lifetime_;
};

}  // namespace talvio
