/*
 * Draws a strip of sticker tabs with the chosen stickers in a grid beneath, and reports picks to
 * its owner. What is shown comes from three providers (packs, recent stickers, tab choice): a
 * change in one of them, as after a tap on a tab, runs rebuild(), which reads all three again,
 * works out what to show and replaces the whole content widget. The grid is a virtual list whose
 * rows are built from shown_, with a cell side derived from the width. A tap on a cell goes
 * through pick(), which may record the tab before it calls the owner's callback.
 */
#include "features/stickers/presentation/sticker_panel.h"

#include "core/router/app_routes.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_loading_pill.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/stickers/application/sticker_providers.h"
#include "features/stickers/presentation/sticker_image.h"
#include "l10n/app_localizations.h"
#include "l10n/sticker_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

// Used between cells, below each row and in the cell size formula, so the three stay in step when
// it changes.
constexpr int kStickerGridGap = 8;

// One tab of the strip: an icon or a label, filled when selected.
class StickerPanelTabButton final : public TlTapTarget {
 public:
  StickerPanelTabButton(QString label, bool selected, std::function<void()> onTap, std::optional<QString> icon)
      : TlTapTarget(nullptr, FocusRingOptions{10, true, 2, true}),
        label_(std::move(label)),
        selected_(selected),
        icon_(std::move(icon)) {
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
    if (icon_) setToolTip(label_);
    // The 16 makes up for the 8 pixel inset on each side in paintEvent. A label 50.3 wide gives 51
    // + 16 = 67, and one 20 wide is raised from 36 to the minimum of 44.
    const int width = icon_ ? 44 : std::max(44, int(std::ceil(textWidth(label_, style()))) + 16);
    setFixedSize(width, 44);
  }
  QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
  QString accessibleLabel() const override { return label_; }
  QAccessible::State accessibleState() const override {
    QAccessible::State state = TlTapTarget::accessibleState();
    state.selected = selected_;
    return state;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TalvioColors c = colors();
    if (selected_) {
      QPainterPath path;
      path.addRoundedRect(QRectF(rect()), 10, 10);
      painter.fillPath(path, c.brand100);
    } else {
      paintHighlight(painter, rect(), 10);
    }
    const QColor ink = selected_ ? c.brand700 : c.inkMuted;
    if (icon_) {
      // Centres the 20 pixel icon: in a tab 44 wide it starts at 22 - 10 = 12.
      TalvioIcons::paint(painter, QRectF(width() / 2.0 - 10, height() / 2.0 - 10, 20, 20), *icon_, ink, 20);
    } else {
      drawTextLine(painter, QRectF(rect()).adjusted(8, 0, -8, 0), label_, style(), ink, Qt::AlignCenter);
    }
  }

 private:
  static TextStyle style() { return TalvioTypography::caption().withWeight(600); }
  QString label_;
  bool selected_;
  std::optional<QString> icon_;
};

}  // namespace

StickerGridMetrics StickerGridMetrics::of(StickerPanelLayout layout) {
  // Values follow the field order: columns, largest cell, side padding of the tabs, padding below
  // the grid.
  if (layout == StickerPanelLayout::phone) return {4, 80, 12, 24};
  return {5, 64, 8, 16};
}

int stickerPanelCellSize(StickerPanelLayout layout, int width) {
  const StickerGridMetrics m = StickerGridMetrics::of(layout);
  // The 32 is the row's 16 pixel margin on both sides. On a phone, width 375 gives (375 - 32 - 24)
  // / 4 = 79, while width 400 gives 86 and is capped at 80. Integer division drops the remainder,
  // so the cells never exceed the row.
  const int fit = (width - 32 - (m.columns - 1) * kStickerGridGap) / m.columns;
  // Before layout the width can be tiny, which makes the fit negative; the side is then 0.
  return std::max(0, std::min(m.largestCell, fit));
}

StickerPanel::StickerPanel(ProviderContainer& container, StickerPanelLayout layout,
                           std::function<void(const Sticker&)> onSticker, std::function<void(const QString&)> navigate,
                           QWidget* parent)
    : KitWidget(parent),
      container_(container),
      layout_(layout),
      onSticker_(std::move(onSticker)),
      navigate_(std::move(navigate)) {
  setKey(QStringLiteral("stickers.panel"));
  // Must exist before the first rebuild(), which casts layout() to this type and adds the content
  // to it.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Takes any argument type because the three providers deliver different values; rebuild() reads
  // them afresh instead of using the argument.
  auto again = [this](const auto&) { rebuild(); };
  lifetime_ += container_.listen(panelStickerPacksProvider, again);
  lifetime_ += container_.listen(recentStickersProvider, again);
  lifetime_ += container_.listen(stickerPanelTabProvider, again);
  rebuild();
}

QString StickerPanel::accessibleLabel() const { return AppLocalizations::ofOrEnglish(this).stickers().stickers(); }

void StickerPanel::pick(const Sticker& sticker) {
  const StickerPanelChoice choice = container_.read(stickerPanelTabProvider);
  // The first pick pins the panel to the tab it was made on.
  if (!choice.chosen) container_.read(stickerPanelTabProvider.notifier())->select(shownPack_);
  if (onSticker_) onSticker_(sticker);
}

// Works out the visible pack first, stores it in shownPack_ and shown_, then builds new widgets
// from those. Safe to call in any provider state, since packs is null until a list is available.
void StickerPanel::rebuild() {
  const AsyncValue<QList<StickerPack>> packsValue = container_.read(panelStickerPacksProvider);
  const QList<Sticker> recent = container_.read(recentStickersProvider);
  const StickerPanelChoice choice = container_.read(stickerPanelTabProvider);
  const QList<StickerPack>* packs = packsValue.valueOrNull();

  // Stays empty for the recent tab. Without an explicit choice the recent stickers win if there
  // are some, otherwise the first pack does.
  std::optional<QString> wanted;
  if (choice.chosen) {
    wanted = choice.pack;
  } else if (recent.isEmpty() && packs && !packs->isEmpty()) {
    wanted = packs->first().id;
  }
  std::optional<StickerPack> shownPack;
  if (wanted && packs) {
    for (const StickerPack& pack : *packs) {
      if (pack.id == *wanted) shownPack = pack;
    }
    // A chosen pack that is no longer in the list falls back to the first one. With no packs at
    // all, shownPack stays empty and the recent stickers are used.
    if (!shownPack && !packs->isEmpty()) shownPack = packs->first();
  }
  shownPack_ = shownPack ? std::optional<QString>(shownPack->id) : std::nullopt;
  shown_ = shownPack ? shownPack->stickers : recent;

  // Deletion is deferred because a rebuild can start from a tap on a tab or cell inside this very
  // content, whose handler is still running.
  if (content_) content_->deleteLater();
  // The old list lives until the deferred deletion, so the pointer is cleared by hand to keep
  // resizeEvent away from it.
  grid_ = nullptr;
  auto* content = new QWidget(this);
  content_ = content;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  static_cast<QVBoxLayout*>(layout())->addWidget(content);

  // The tab strip: recent first, then one tab per pack.
  const StickerGridMetrics metrics = StickerGridMetrics::of(layout_);
  auto* strip = new QWidget;
  auto* tabs = new QHBoxLayout(strip);
  tabs->setContentsMargins(metrics.tabSidePadding, 4, metrics.tabSidePadding, 4);
  tabs->setSpacing(4);
  auto* recentTab = new StickerPanelTabButton(
      AppLocalizations::ofOrEnglish(this).stickers().recent(), packs && !shownPack,
      [this] { container_.read(stickerPanelTabProvider.notifier())->select(std::nullopt); }, tlIcon("history"));
  recentTab->setKey(QStringLiteral("stickers.tab.recent"));
  tabs->addWidget(recentTab);
  if (packs) {
    for (const StickerPack& pack : *packs) {
      // The callback keeps its own id, since the pack list read here is gone when the tab is
      // tapped.
      const QString id = pack.id;
      auto* tab = new StickerPanelTabButton(
          pack.name, shownPack && shownPack->id == id,
          [this, id] { container_.read(stickerPanelTabProvider.notifier())->select(id); }, std::nullopt);
      tab->setKey(QStringLiteral("stickers.tab.") + id);
      tabs->addWidget(tab);
    }
  }
  tabs->addStretch(1);
  auto* stripScroll = new QScrollArea;
  stripScroll->setFocusPolicy(Qt::NoFocus);
  stripScroll->setFrameShape(QFrame::NoFrame);
  stripScroll->setWidget(strip);
  stripScroll->setWidgetResizable(true);
  stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  stripScroll->setFixedHeight(52 + 1);
  stripScroll->viewport()->setAutoFillBackground(false);
  column->addWidget(stripScroll);
  auto* rule = new QFrame;
  rule->setFixedHeight(1);
  rule->setStyleSheet(QStringLiteral("background: %1;").arg(colors().border.name()));
  column->addWidget(rule);

  // Left out while loading, after a failure and when there is nothing to show, where a message
  // fills the space instead.
  if (packs && (!packs->isEmpty() || !recent.isEmpty())) {
    auto* heading = new TlText(shownPack ? shownPack->name : AppLocalizations::ofOrEnglish(this).stickers().recent(),
                               TalvioTypography::caption().withWeight(600), ColorRole::inkMuted);
    heading->setMaxLines(2);
    heading->setHeading(true);
    auto* holder = new QWidget;
    auto* pad = new QVBoxLayout(holder);
    pad->setContentsMargins(16, 12, 16, 0);
    pad->addWidget(heading);
    column->addWidget(holder);
  }

  // The order of the branches matters: the later ones dereference packs, and grid() is reached
  // only with at least one sticker. A load without a value passes its error text, or no text at
  // all, which message() turns into the loading pill.
  if (!packs) {
    column->addWidget(message(QStringLiteral("stickers.loading"),
                              packsValue.hasError()
                                  ? std::optional<QString>(AppLocalizations::ofOrEnglish(this).stickers().loadFailed())
                                  : std::nullopt,
                              nullptr),
                      1);
  } else if (packs->isEmpty() && recent.isEmpty()) {
    auto* settings = new TlButton(
        AppLocalizations::ofOrEnglish(this).stickers().settingsButton(),
        [this] {
          if (navigate_) navigate_(AppRoutes::settingsStickers);
        },
        TlButtonVariant::secondary, TlButtonSize::adaptive);
    settings->setKey(QStringLiteral("stickers.settings"));
    column->addWidget(
        message(QStringLiteral("stickers.none"), AppLocalizations::ofOrEnglish(this).stickers().noPacks(), settings),
        1);
  } else if (shown_.isEmpty()) {
    column->addWidget(message(QStringLiteral("stickers.recentEmpty"),
                              AppLocalizations::ofOrEnglish(this).stickers().recentEmpty(), nullptr),
                      1);
  } else {
    column->addWidget(grid(), 1);
  }
}

// Builds a scrollable page for the states without a grid. No text means still loading; an action,
// when given, is placed below the text and belongs to the page from then on.
QWidget* StickerPanel::message(const QString& key, std::optional<QString> text, QWidget* action) {
  auto* scroll = new TlScrollView;
  scroll->setObjectName(key);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(0);
  if (text) {
    auto* label = new TlText(*text, TalvioTypography::body(), ColorRole::inkMuted);
    label->setAlignment(Qt::AlignHCenter);
    column->addWidget(label);
  } else {
    column->addWidget(new TlLoadingPill(AppLocalizations::ofOrEnglish(this).stickers().loading()), 0, Qt::AlignHCenter);
  }
  if (action) {
    column->addSpacing(12);
    column->addWidget(action, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  scroll->setPage(page);
  return scroll;
}

// Creates the list from row keys: "0", "1" and so on for sticker rows, and "end" for the space at
// the bottom. The two delegate functions must agree on each row's height, because one builds the
// row and the other predicts its size.
QWidget* StickerPanel::grid() {
  auto* list = new TlVirtualList;
  list->setObjectName(QStringLiteral("stickers.grid"));
  grid_ = list;
  const StickerGridMetrics metrics = StickerGridMetrics::of(layout_);
  QStringList rows;
  const int count = int(shown_.size());
  // Rounds the row count up: 9 stickers in 4 columns give rows 0, 1 and 2, starting at stickers 0,
  // 4 and 8.
  for (int i = 0; i * metrics.columns < count; ++i) rows.append(QString::number(i));
  rows.append(QStringLiteral("end"));
  list->setDelegate({
      .build = [this, list, metrics](const QString& key) -> QWidget* {
        auto* row = new QWidget;
        if (key == QLatin1String("end")) {
          row->setFixedHeight(metrics.gridBottomPadding);
          return row;
        }
        const int index = key.toInt();
        const int cell = stickerPanelCellSize(layout_, list->width());
        auto* line = new QHBoxLayout(row);
        // Only the first row has 12 pixels above it, and every sticker row has the gap below; the
        // measure function adds the same amounts.
        line->setContentsMargins(16, index == 0 ? 12 : 0, 16, kStickerGridGap);
        line->setSpacing(kStickerGridGap);
        for (int c = 0; c < metrics.columns; ++c) {
          const int at = index * metrics.columns + c;
          if (at >= shown_.size()) {
            // Holds an empty slot open in the last row. With 9 stickers in 4 columns, row 2 shows
            // sticker 8 and leaves slots 9 to 11 blank.
            line->addSpacing(cell);
            continue;
          }
          // Copied for the tap callback, because shown_ is replaced by the next rebuild.
          const Sticker sticker = shown_[at];
          line->addWidget(new StickerButton(container_, sticker, cell, [this, sticker] { pick(sticker); }), 0,
                          Qt::AlignCenter);
        }
        line->addStretch(1);
        return row;
      },
      .measure = [this, metrics](const QString& key, int width) -> int {
        if (key == QLatin1String("end")) return metrics.gridBottomPadding;
        // On a phone at width 375 the first row is 79 + 8 + 12 = 99 high and the following ones
        // 87.
        return stickerPanelCellSize(layout_, width) + kStickerGridGap + (key == QLatin1String("0") ? 12 : 0);
      },
  });
  list->setKeys(rows);
  return list;
}

void StickerPanel::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  // Rows take their cell side from the list's width at the time they are built, so the same keys
  // are handed in again when that width differs from the last one seen here. Height changes alone
  // cause no update.
  if (grid_ && grid_->width() != gridWidth_) {
    gridWidth_ = grid_->width();
    grid_->updateKeys(grid_->keys());
  }
}

}  // namespace talvio
