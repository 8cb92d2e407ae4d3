#include "core/widgets/tl_people_picker_list.h"

#include "core/theme/theme_scope.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/loop_state.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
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
    const double left = phase * (width() + segment) - segment;
    painter.fillRect(QRectF(left, 0, segment, height()).intersected(QRectF(rect())), c.brand600);
  }

 private:
  LoopState* loop_;
};

// The rows' page: `surface` under and below the rows.
class RowsPage final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), TalvioColorsContext::colors(this).surface);
  }
};

}  // namespace

TlPeoplePickerList::TlPeoplePickerList(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("peoplePicker.list"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::NoFocus);
  viewport()->setAutoFillBackground(false);
  page_ = new RowsPage;
  setWidget(page_);
  page_->setAutoFillBackground(false);
  bar_ = nullptr;
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildRows(); });
}

TlPersonRow* TlPeoplePickerList::row(const QString& id) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (entries_[i].id == id) return rows_[i];
  }
  return nullptr;
}

int TlPeoplePickerList::indexOf(const QWidget* widget) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i] == widget || (widget && rows_[i]->isAncestorOf(widget))) return int(i);
  }
  return -1;
}

void TlPeoplePickerList::setEntries(std::vector<Entry> entries) {
  const int focused = indexOf(QApplication::focusWidget());
  const QString focusedId = focused >= 0 ? entries_[size_t(focused)].id : QString();
  const int keep = int(rows_.size());
  const int scroll = verticalScrollBar()->value();
  // Old rows may be running the tap that led here: they go once it returns.
  for (TlPersonRow* old : rows_) {
    old->hide();
    old->deleteLater();
  }
  rows_.clear();
  entries_ = std::move(entries);
  int target = -1;
  for (size_t i = 0; i < entries_.size() && !focusedId.isEmpty(); ++i) {
    if (entries_[i].id == focusedId) target = int(i);
  }
  buildRows(std::max(keep, target + 1) - 1);
  placeRows();
  verticalScrollBar()->setValue(scroll);
  if (target >= 0 && rows_[size_t(target)]->focusPolicy() != Qt::NoFocus) {
    rows_[size_t(target)]->setFocus(Qt::OtherFocusReason);
  }
}

void TlPeoplePickerList::setRefreshing(bool refreshing) {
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

TlPersonRow* TlPeoplePickerList::makeRow(int index) {
  const Entry& entry = entries_[size_t(index)];
  auto* row = new TlPersonRow(entry.row, page_);
  row->setKey(QStringLiteral("peoplePicker.row.") + entry.id);
  row->installEventFilter(this);
  row->show();
  return row;
}

void TlPeoplePickerList::buildRows(int index) {
  const int width = viewport()->width();
  // What is on screen and one more screen below it.
  const int wanted = verticalScrollBar()->value() + 2 * std::max(viewport()->height(), 1);
  // Built rows are placed at the current width (placeRows runs on every resize).
  int bottom = rows_.empty() ? 0 : rows_.back()->geometry().bottom() + 1;
  bool added = false;
  while (rows_.size() < entries_.size() && (bottom < wanted || int(rows_.size()) <= index)) {
    TlPersonRow* row = makeRow(int(rows_.size()));
    const int h = row->heightForWidth(width);
    row->setGeometry(0, bottom, width, h);
    rows_.push_back(row);
    bottom += h;
    added = true;
  }
  if (added) page_->resize(width, std::max(bottom, viewport()->height()));
}

void TlPeoplePickerList::placeRows() {
  const int width = viewport()->width();
  int y = 0;
  for (TlPersonRow* row : rows_) {
    const int h = row->heightForWidth(width);
    row->setGeometry(0, y, width, h);
    y += h;
  }
  page_->resize(width, std::max(y, viewport()->height()));
}

void TlPeoplePickerList::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  if (bar_) bar_->setGeometry(0, 0, width(), kBarHeight);
  placeRows();
  buildRows();
}

bool TlPeoplePickerList::moveFocus(int from, int step) {
  for (int i = from + step; i >= 0 && i < int(entries_.size()); i += step) {
    buildRows(i);
    TlPersonRow* row = rows_[size_t(i)];
    if (row->focusPolicy() == Qt::NoFocus) continue;
    row->setFocus(Qt::OtherFocusReason);
    ensureWidgetVisible(row, 0, 0);
    return true;
  }
  return false;
}

bool TlPeoplePickerList::focusFirstRow() { return moveFocus(-1, 1); }

bool TlPeoplePickerList::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int index = indexOf(qobject_cast<QWidget*>(watched));
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (index >= 0 && (key == Qt::Key_Down || key == Qt::Key_Up)) {
      if (key == Qt::Key_Down) {
        moveFocus(index, 1);
      } else if (!moveFocus(index, -1) && onLeaveTop_) {
        auto leave = onLeaveTop_;
        leave();
      }
      return true;
    }
  }
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace talvio
