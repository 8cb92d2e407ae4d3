#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_tap_target.h"
#include "features/stickers/domain/sticker.h"
#include "features/stickers/presentation/sticker_panel.h"

#include <QPointer>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvio {

class TlText;

// The chat a sticker from a pack view would go to, and how to send it there.
struct StickerPackTarget {
  QString chatName;
  std::function<void(const Sticker&)> send;
};

// "<n> stickers · Provided by your organisation".
QString stickerPackSubtitle(const StickerPack& pack, const AppLocalizations& texts);

// The cell side of a pack grid for the width W.
int stickerPackCellSize(StickerPanelLayout layout, int width);

// All stickers of one pack in rows; with a target a tap closes the sheet or
// dialog the grid lies in and sends the sticker there.
class StickerPackGrid final : public QWidget {
  Q_OBJECT
 public:
  StickerPackGrid(ProviderContainer& container, StickerPack pack, StickerPanelLayout layout,
                  std::optional<StickerPackTarget> target, QWidget* parent = nullptr);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  ProviderContainer& container_;
  StickerPack pack_;
  StickerPanelLayout layout_;
  std::optional<StickerPackTarget> target_;
  QList<QWidget*> cells_;
};

// The "Show in my sticker panel" switch of a pack view, with its error text.
class StickerPackShowSwitch final : public QWidget {
  Q_OBJECT
 public:
  StickerPackShowSwitch(ProviderContainer& container, StickerPack pack, QWidget* parent = nullptr);

 private:
  void rebuild();
  QCoro::Task<> change(bool enabled);

  ProviderContainer& container_;
  StickerPack pack_;
  QVBoxLayout* column_;
  QPointer<QWidget> row_;
  TlText* error_;
  Lifetime lifetime_;
};

// One pack on the sticker settings screen: its first sticker, name and count
// (opening the pack), and the switch that shows it in the panel.
class StickerPackRow final : public QWidget {
  Q_OBJECT
 public:
  StickerPackRow(ProviderContainer& container, StickerPack pack, bool shown, std::function<void(bool)> onChanged,
                 std::function<void()> onOpen, QWidget* parent = nullptr);
};

// The pack sheet (narrow windows) or dialog (two-pane), for one pack id.
class StickerPackView final : public QWidget {
  Q_OBJECT
 public:
  StickerPackView(ProviderContainer& container, QString packId, std::optional<StickerPackTarget> target, bool dialog,
                  QWidget* parent = nullptr);

 private:
  void rebuild(const std::optional<StickerPack>& pack);

  ProviderContainer& container_;
  QString packId_;
  std::optional<StickerPackTarget> target_;
  bool dialog_;
  QPointer<QWidget> content_;
  std::optional<StickerPack> shown_;
  bool built_ = false;
  Lifetime lifetime_;
};

// Shows one pack above `opener`'s window: a dialog in two-pane layouts, a
// bottom sheet otherwise. Returns when it is closed.
QCoro::Task<> showStickerPackSheet(QWidget* opener, ProviderContainer& container, QString packId,
                                   std::optional<StickerPackTarget> target = std::nullopt);

}  // namespace talvio
