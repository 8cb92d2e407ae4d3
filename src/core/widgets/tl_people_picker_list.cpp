/*
 * Feeds people rows to a virtual list by id and lays a thin progress bar over its top edge during
 * a refresh. setEntries() stores the row configs and an id-to-index map, and the delegate looks a
 * config up there whenever the base class asks for a row. The bar exists only while refreshing and
 * is sized by hand, outside the row handling.
 */
#include "core/widgets/tl_people_picker_list.h"

#include "core/widgets/kit_widget.h"
#include "core/widgets/loop_state.h"

#include <QPainter>
#include <cmath>

namespace talvio {

namespace {

constexpr int kBarHeight = 2;
constexpr int kBarPeriodMs = 1800;

// An indeterminate linear progress bar: a `brand-600` segment sweeping over a
// `surface-sunken` track; it rests near the start when motion is reduced.
class RefreshBar final : public KitWidget {
 public:
  explicit RefreshBar(QWidget* parent) : KitWidget(parent), loop_(new LoopState(kBarPeriodMs, this)) {
    setExcludedFromAccessibility(true);
    // Clicks on the bar's strip go through to what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(loop_, &LoopState::ticked, this, qOverload<>(&QWidget::update));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto c = colors();
    QPainter painter(this);
    painter.fillRect(rect(), c.surfaceSunken);
    const double phase = std::fmod(loop_->value() + 0.3, 1.0);
    const double segment = width() * 0.4;
    // The segment enters from beyond the left edge and leaves past the right. At width 300 it is
    // 120 wide, so left runs from -120 towards 300; a loop value of 0 gives phase 0.3 and left =
    // 0.3 * 420 - 120 = 6.
    const double left = phase * (width() + segment) - segment;
    painter.fillRect(QRectF(left, 0, segment, height()).intersected(QRectF(rect())), c.brand600);
  }

 private:
  LoopState* loop_;
};

}  // namespace

TlPeoplePickerList::TlPeoplePickerList(QWidget* parent) : TlVirtualList(parent) {
  setObjectName(QStringLiteral("peoplePicker.list"));
  setEstimatedRowHeight(TlPersonRow::minimumHeight(TlPersonRowDensity::regular));
  setDelegate({.build = [this](const QString& id) -> QWidget* {
    const auto it = byId_.constFind(id);
    if (it == byId_.constEnd()) return nullptr;
    auto* row = new TlPersonRow(entries_[size_t(*it)].row);
    row->setKey(QStringLiteral("peoplePicker.row.") + id);
    return row;
  }});
}

TlPersonRow* TlPeoplePickerList::row(const QString& id) const {
  // The cast holds because the delegate builds nothing but TlPersonRow.
  return static_cast<TlPersonRow*>(TlVirtualList::row(id));
}

std::vector<TlPersonRow*> TlPeoplePickerList::rows() const {
  std::vector<TlPersonRow*> out;
  for (QWidget* row : realisedRows()) out.push_back(static_cast<TlPersonRow*>(row));
  return out;
}

void TlPeoplePickerList::setEntries(std::vector<Entry> entries) {
  entries_ = std::move(entries);
  byId_.clear();
  QStringList ids;
  ids.reserve(qsizetype(entries_.size()));
  for (size_t i = 0; i < entries_.size(); ++i) {
    // The map must be filled before setKeys() and updateKeys(), since the delegate reads it to
    // build rows. For a repeated id the later entry wins.
    byId_.insert(entries_[i].id, int(i));
    ids << entries_[i].id;
  }
  setKeys(ids);
  // Every config may have changed: the rows that exist are built again (the focused one keeps the focus).
  QStringList built;
  for (QWidget* row : realisedRows()) built << keyOf(row);
  updateKeys(built);
}

void TlPeoplePickerList::setRefreshing(bool refreshing) {
  // Repeating the same value keeps the current bar, so its sweep does not restart.
  if (refreshing == refreshing_) return;
  refreshing_ = refreshing;
  if (refreshing_) {
    bar_ = new RefreshBar(this);
    bar_->setGeometry(0, 0, width(), kBarHeight);
    bar_->show();
    bar_->raise();
  } else {
    delete bar_;
    bar_ = nullptr;
  }
}

void TlPeoplePickerList::resizeEvent(QResizeEvent* event) {
  TlVirtualList::resizeEvent(event);
  if (bar_) bar_->setGeometry(0, 0, width(), kBarHeight);
}

}  // namespace talvio
