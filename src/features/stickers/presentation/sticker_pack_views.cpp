/*
 * Shows a sticker pack, as a framed dialog in two-pane windows and as a bottom sheet otherwise,
 * and also provides the pack's row for the settings. showStickerPackSheet opens a StickerPackView,
 * which listens to the pack's provider and rebuilds its content when the pack changes: a grid, a
 * hint if there is a target, and the show switch. A tap in the grid closes the route and then
 * sends to the target. The switch saves through the stickerPackChoicesProvider notifier and takes
 * its position from there.
 */
#include "features/stickers/presentation/sticker_pack_views.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/width_class.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_bottom_sheet.h"
#include "core/widgets/tl_framed_dialog.h"
#include "core/widgets/tl_list_section.h"
#include "core/widgets/tl_marks.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_switch_row.h"
#include "core/widgets/tl_text.h"
#include "features/stickers/application/sticker_providers.h"
#include "features/stickers/presentation/sticker_image.h"
#include "l10n/app_localizations.h"
#include "l10n/sticker_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

constexpr int kPackGridGap = 8;

// Tells a network failure apart from the rest; any other kind reads as "not saved".
QString stickerErrorText(const AppFailure& failure, const StickerTexts& words) {
  return failure.is<AppFailureNetwork>() ? words.noConnection() : words.notSaved();
}

// The bottom sheet around a pack view: raised surface, top corners rounded,
// at most 85 % of the window's height.
class StickerPackSheetCard final : public TlRouteContent {
 public:
  explicit StickerPackSheetCard(QWidget* page) : page_(page) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page);
  }
  QRect placeIn(const QSize& window) const override {
    QRect place = bottomSheetPlacement(*page_, window);
    const int most = int(window.height() * 0.85);
    // Cuts from the top, so the sheet stays on its bottom edge. In a 1000 px window the limit is
    // 850: a sheet from 100 to 999 gets its top at 999 - 850 + 1 = 150. The + 1 is needed because
    // QRect's bottom is top + height - 1.
    if (place.height() > most) place.setTop(place.bottom() - most + 1);
    return place;
  }

 protected:
  void paintEvent(QPaintEvent*) override { paintBottomSheet(*this, TalvioColorsContext::colors(this).surfaceRaised); }

 private:
  QWidget* page_;
};

}  // namespace

QString stickerPackSubtitle(const StickerPack& pack, const AppLocalizations& texts) {
  return texts.stickerPackSubtitle(texts.stickerCount(int(pack.stickers.size())));
}

// Splits the width left after the gaps evenly, rounding down, and caps it at the layout's largest
// cell. With 4 columns, a width of 360 gives (360 - 24) / 4 = 84. A width too small for the gaps
// alone would go negative, hence the floor of 0.
int stickerPackCellSize(StickerPanelLayout layout, int width) {
  const StickerGridMetrics m = StickerGridMetrics::of(layout);
  const int fit = (width - (m.columns - 1) * kPackGridGap) / m.columns;
  return std::max(0, std::min(m.largestCell, fit));
}

// ---- grid -----------------------------------------------------------------------------------

StickerPackGrid::StickerPackGrid(ProviderContainer& container, StickerPack pack, StickerPanelLayout layout,
                                 std::optional<StickerPackTarget> target, QWidget* parent)
    : QWidget(parent), container_(container), pack_(std::move(pack)), layout_(layout), target_(std::move(target)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The height follows from the width through the cell size, so layouts must ask heightForWidth
  // instead of relying on the size hint alone.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  for (const Sticker& sticker : pack_.stickers) {
    // Left empty when there is no target, which makes StickerButton a plain picture that does not
    // react to taps.
    std::function<void()> onTap;
    if (target_) {
      onTap = [this, sticker] {
        // The target is copied to a local before the route closes, because closing can take this
        // grid, and target_ with it, away before send is called.
        const auto target = target_;
        TlModalRoute::closeFrom(this);
        if (target && target->send) target->send(sticker);
      };
    }
    // Cells start at the largest size; place gives them their real size and position on the first
    // resize.
    cells_.append(new StickerButton(container_, sticker, StickerGridMetrics::of(layout_).largestCell, onTap, this));
  }
}

int StickerPackGrid::heightForWidth(int width) const {
  const StickerGridMetrics m = StickerGridMetrics::of(layout_);
  // Rounds up to whole rows: 9 stickers in 4 columns give (9 + 3) / 4 = 3 rows, with two gaps
  // between them. An empty pack returns 0 early, as the gap term would otherwise make the height
  // -8.
  const int rows = (int(pack_.stickers.size()) + m.columns - 1) / m.columns;
  if (rows == 0) return 0;
  return rows * stickerPackCellSize(layout_, width) + (rows - 1) * kPackGridGap;
}

QSize StickerPackGrid::sizeHint() const {
  const int width = 360;
  return {width, heightForWidth(width)};
}

void StickerPackGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// Divides the width into equal fractional shares and centres each cell in its share, so capped
// cells spread over the full width. For 4 columns in 500 px a share is 119; with cells capped at
// 96 the second column starts at 127 and its cell at 127 + 11.5, rounded to 139. Rows advance by
// cell plus gap, which must match heightForWidth or the last row would be cut off or leave a
// space.
void StickerPackGrid::place() {
  const StickerGridMetrics m = StickerGridMetrics::of(layout_);
  const int cell = stickerPackCellSize(layout_, width());
  const double share = (width() - (m.columns - 1) * kPackGridGap) / double(m.columns);
  for (int i = 0; i < cells_.size(); ++i) {
    const int row = i / m.columns;
    const int column = i % m.columns;
    const double left = column * (share + kPackGridGap);
    auto* button = static_cast<StickerButton*>(cells_[i]);
    button->setFixedSize(cell, cell);
    // Resizing the button does not resize the image inside it. setSide does, and also decodes the
    // image again for the new size.
    for (auto* image : button->findChildren<StickerImage*>()) image->setSide(cell);
    button->move(int(std::lround(left + (share - cell) / 2)), row * (cell + kPackGridGap));
  }
}

// ---- show switch ----------------------------------------------------------------------------

StickerPackShowSwitch::StickerPackShowSwitch(ProviderContainer& container, StickerPack pack, QWidget* parent)
    : QWidget(parent), container_(container), pack_(std::move(pack)) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(8);
  error_ = new TlText(QString(), TalvioTypography::small(), ColorRole::danger);
  error_->setObjectName(QStringLiteral("stickerPack.showError"));
  error_->setLiveRegion(true);
  error_->hide();
  column_->addWidget(error_);
  // A change to the choices replaces the switch, so the row follows changes made elsewhere as well
  // as its own.
  lifetime_ += container_.listen(stickerPackChoicesProvider, [this](const QHash<QString, bool>&) { rebuild(); });
  rebuild();
}

// Builds a new row from the notifier's current answer instead of updating the old one.
void StickerPackShowSwitch::rebuild() {
  const bool value = container_.read(stickerPackChoicesProvider.notifier())->isEnabled(pack_);
  // A tap on the old row can lead here through change while that row's callback is still running,
  // so it is deleted later and not at once.
  if (row_) row_->deleteLater();
  auto* row = new TlSwitchRow(AppLocalizations::ofOrEnglish(this).stickers().showTitle(),
                              AppLocalizations::ofOrEnglish(this).stickers().showSubtitle(), value,
                              [this](bool next) { lifetime_.run(change(next), [] {}); });
  row->setObjectName(QStringLiteral("stickerPack.show"));
  auto* section = new TlListSection({row});
  row_ = section;
  // Inserted at index 0 so that the error text, added in the constructor, stays below the switch
  // after each rebuild.
  column_->insertWidget(0, section);
}

// Asks the notifier to save the choice and shows a message if that fails. It does not move the
// switch itself: the position comes from the choices through rebuild.
QCoro::Task<> StickerPackShowSwitch::change(bool enabled) {
  const LifetimeGuard alive = lifetime_.guard();
  // Clears the message of an earlier attempt before the new one starts.
  error_->hide();
  auto asking = container_.read(stickerPackChoicesProvider.notifier())->setEnabled(pack_, enabled);
  const std::optional<AppFailure> failure = co_await std::move(asking);
  // The widget may have been destroyed during the wait, so no member may be touched before this
  // check.
  if (!alive) co_return;
  if (failure) {
    error_->setText(stickerErrorText(*failure, AppLocalizations::ofOrEnglish(this).stickers()));
    error_->show();
  }
}

// ---- settings row ---------------------------------------------------------------------------

namespace {

class StickerPackRowArea final : public TlTapTarget {
 public:
  StickerPackRowArea(QString label, QString hint) : TlTapTarget(nullptr, FocusRingOptions{10, true, 2, true}), label_(std::move(label)), hint_(std::move(hint)) {}
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return label_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHighlight(painter, rect(), 10);
  }

 private:
  QString label_;
  QString hint_;
};

class StickerPackSwitchArea final : public TlTapTarget {
 public:
  StickerPackSwitchArea(QString label, bool on) : TlTapTarget(nullptr, FocusRingOptions{22, true, 2, true}), label_(std::move(label)), on_(on) {}
  QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
  QString accessibleLabel() const override { return label_; }
  // The switch is announced as a check box, so it must report both that it can be checked and
  // whether it is.
  QAccessible::State accessibleState() const override {
    QAccessible::State state = TlTapTarget::accessibleState();
    state.checkable = true;
    state.checked = on_;
    return state;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the height as radius gives the highlight fully round ends.
    paintHighlight(painter, rect(), height() / 2.0);
  }

 private:
  QString label_;
  bool on_;
};

}  // namespace

// Lays out two separate tap targets side by side: the wide area with thumbnail and texts opens the
// pack, and the switch changes whether it is shown. Each has its own key and accessible label.
StickerPackRow::StickerPackRow(ProviderContainer& container, StickerPack pack, bool shown,
                               std::function<void(bool)> onChanged, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const QString count = texts.stickerCount(int(pack.stickers.size()));
  setMinimumHeight(72);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(12);

  auto* area = new StickerPackRowArea(pack.name + QStringLiteral(", ") + count, texts.stickers().packHint());
  area->setKey(QStringLiteral("stickerSettings.pack.") + pack.id);
  area->setOnTap(std::move(onOpen));
  area->setCursor(Qt::PointingHandCursor);
  area->setToolTip(texts.stickers().packHint());
  auto* inside = new QHBoxLayout(area);
  inside->setContentsMargins(0, 0, 0, 0);
  inside->setSpacing(12);
  // The first sticker stands for the pack. An empty list has no first element to read, so it gets
  // the placeholder.
  QWidget* thumb = pack.stickers.isEmpty()
                       ? static_cast<QWidget*>(new StickerPlaceholder(48))
                       : static_cast<QWidget*>(new StickerImage(container, pack.stickers.first().imageUrl, 48));
  thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
  inside->addWidget(thumb);
  auto* words = new QVBoxLayout;
  words->setSpacing(0);
  auto* name = new TlText(pack.name, TalvioTypography::strongBody(), ColorRole::ink);
  auto* sub = new TlText(count, TalvioTypography::small(), ColorRole::inkMuted);
  // The texts, like the thumbnail, let the mouse through so that a click anywhere in the area
  // counts as a tap on it.
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  sub->setAttribute(Qt::WA_TransparentForMouseEvents);
  words->addWidget(name);
  words->addWidget(sub);
  inside->addLayout(words, 1);
  row->addWidget(area, 1);

  auto* toggle = new StickerPackSwitchArea(texts.stickerShowPackInPanel(pack.name), shown);
  toggle->setKey(QStringLiteral("stickerSettings.switch.") + pack.id);
  // Reports the opposite of the value the row was built with. Neither the mark nor the captured
  // value changes here, so the owner has to build a new row to show the new state.
  toggle->setOnTap([onChanged = std::move(onChanged), shown] {
    if (onChanged) onChanged(!shown);
  });
  auto* mark = new TlSwitchMark(shown, true, toggle);
  mark->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* pad = new QHBoxLayout(toggle);
  pad->setContentsMargins(6, 6, 6, 6);
  pad->addWidget(mark);
  row->addWidget(toggle, 0, Qt::AlignVCenter);
}

// ---- sheet and dialog -----------------------------------------------------------------------

StickerPackView::StickerPackView(ProviderContainer& container, QString packId, std::optional<StickerPackTarget> target,
                                 bool dialog, QWidget* parent)
    : QWidget(parent), container_(container), packId_(std::move(packId)), target_(std::move(target)), dialog_(dialog) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Pending show/hide choices live while a pack view is open.
  lifetime_ += container_.listen(stickerPackChoicesProvider, [](const QHash<QString, bool>&) {});
  // Rebuilds on changes to the pack while the view lives, including when the pack disappears and
  // the value becomes empty.
  lifetime_ += container_.listen(
      stickerPackProvider(packId_), [this](const std::optional<StickerPack>& pack) { rebuild(pack); }, true);
}

void StickerPackView::rebuild(const std::optional<StickerPack>& pack) {
  // built_ is needed because a missing pack equals the initial empty shown_: without it, a pack
  // that is absent from the start would leave the view blank instead of showing the "gone" text.
  if (built_ && pack == shown_) return;
  built_ = true;
  shown_ = pack;
  // The old content may hold the widget whose event led here, so its deletion waits for the event
  // loop.
  if (content_) content_->deleteLater();
  auto* content = new QWidget;
  content_ = content;
  layout()->addWidget(content);
  auto* column = new QVBoxLayout(content);
  column->setSpacing(0);
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  if (dialog_) {
    // The dialog layout has no margins of its own; each part brings its 16 px sides, while the
    // sheet below sets them once for the whole column.
    column->setContentsMargins(0, 0, 0, 0);
    if (!pack) {
      auto* gone = new TlText(texts.stickers().packGone(), TalvioTypography::body(), ColorRole::inkMuted);
      gone->setContentsMargins(16, 16, 16, 16);
      column->addWidget(gone);
      return;
    }
    auto* subtitle = new TlText(stickerPackSubtitle(*pack, texts), TalvioTypography::small(), ColorRole::inkMuted);
    subtitle->setContentsMargins(16, 16, 16, 0);
    column->addWidget(subtitle);
    auto* gridHolder = new QWidget;
    auto* gridPad = new QVBoxLayout(gridHolder);
    gridPad->setContentsMargins(16, 12, 16, 12);
    // The grid takes its target by value, so target_ stays usable for the hint and for later
    // rebuilds.
    gridPad->addWidget(new StickerPackGrid(container_, *pack, StickerPanelLayout::desktop, target_));
    column->addWidget(gridHolder);
    if (target_) {
      auto* hint = new TlText(texts.stickerPackClickHint(target_->chatName), TalvioTypography::small(),
                              ColorRole::inkMuted);
      hint->setAlignment(Qt::AlignHCenter);
      hint->setContentsMargins(16, 0, 16, 12);
      column->addWidget(hint);
    }
    auto* show = new StickerPackShowSwitch(container_, *pack);
    show->setContentsMargins(16, 0, 16, 16);
    column->addWidget(show);
    return;
  }
  column->setContentsMargins(16, 12, 16, 24);
  column->addWidget(new TlSheetHandle, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  if (!pack) {
    column->addWidget(new TlText(texts.stickers().packGone(), TalvioTypography::body(), ColorRole::inkMuted));
    return;
  }
  // The sheet has no title bar, so the pack's name appears here as a heading. In the dialog the
  // frame's title carries it.
  auto* name = new TlText(pack->name, TalvioTypography::heading(), ColorRole::ink);
  name->setHeading(true);
  column->addWidget(name);
  column->addSpacing(4);
  column->addWidget(new TlText(stickerPackSubtitle(*pack, texts), TalvioTypography::small(), ColorRole::inkMuted));
  column->addSpacing(12);
  column->addWidget(new StickerPackGrid(container_, *pack, StickerPanelLayout::phone, target_));
  if (target_) {
    column->addSpacing(12);
    auto* hint =
        new TlText(texts.stickerPackSendHint(target_->chatName), TalvioTypography::small(), ColorRole::inkMuted);
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
  }
  column->addSpacing(12);
  column->addWidget(new StickerPackShowSwitch(container_, *pack));
}

// Opens the pack view over the opener and finishes once the opened route delivers its result. A
// null opener ends it at once with nothing shown.
QCoro::Task<> showStickerPackSheet(QWidget* opener, ProviderContainer& container, QString packId,
                                   std::optional<StickerPackTarget> target) {
  if (!opener) co_return;
  const bool twoPane = WidthClassContext::isTwoPane(*opener);
  // packId is copied here, not moved, because the dialog branch reads the provider with it
  // afterwards.
  auto* view = new StickerPackView(container, packId, std::move(target), twoPane);
  TlModalRoute* opened = nullptr;
  if (twoPane) {
    const std::optional<StickerPack> pack = container.read(stickerPackProvider(packId));
    TlFramedDialog::Params params;
    // Taken once at opening: a later rename updates the view's content but not this title. A pack
    // that cannot be found gets the general stickers word.
    params.title = pack ? pack->name : AppLocalizations::ofOrEnglish(opener).stickers().stickers();
    params.closeKey = QStringLiteral("stickerPack.close");
    auto* scroll = new TlScrollView;
    scroll->setPage(view);
    auto* dialog = new TlFramedDialog(std::move(params), scroll);
    dialog->setObjectName(QStringLiteral("stickerPack.dialog"));
    opened = TlModalRoute::open(opener, dialog);
  } else {
    auto* scroll = new TlScrollView;
    scroll->setObjectName(QStringLiteral("stickerPack.sheet"));
    scroll->setPage(view);
    // The card wraps the scroll view, so a pack taller than the card's height limit can be
    // scrolled.
    opened = TlModalRoute::open(opener, new StickerPackSheetCard(scroll));
  }
  // Awaited for its timing alone; the value is dropped, since sending happens in the grid's tap.
  auto waiting = opened->result();
  co_await std::move(waiting);
}

}  // namespace talvio
