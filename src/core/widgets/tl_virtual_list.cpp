/*
 * Shows a long keyed list with widgets only for the rows in or near the viewport. rows_ holds the
 * rows from top to bottom, index_ maps a key to its place there, and offsets_ holds the running
 * sum of heights. Changes to keys or heights invalidate offsets and end in relayout, which
 * measures the rows near the view, builds their widgets through the delegate and releases the
 * others. An anchor taken before a change and restored after it keeps the visible content in
 * place. Focus is tracked by key, so it outlasts the widgets.
 */
#include "core/widgets/tl_virtual_list.h"

#include "core/theme/theme_scope.h"
#include "core/widgets/focus_order.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <limits>

namespace talvio {

namespace {

constexpr const char* kKeyProperty = "talvioListKey";
// The focus policy a row's widget had before the list took Tab from it.
constexpr const char* kListTabPolicyProperty = "talvioListTabPolicy";

}  // namespace

TlVirtualList::TlVirtualList(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::NoFocus);
  viewport()->setAutoFillBackground(false);
  verticalScrollBar()->setSingleStep(24);
  // offsets_ has one entry more than there are rows, so an empty list already holds the 0 that
  // contentHeight returns.
  offsets_.push_back(0);
  validOffsets_ = 1;
}

TlVirtualList::~TlVirtualList() {
  // Rows are children of the viewport and go with it; nothing may call back into the list meanwhile.
  for (Row& row : rows_) {
    if (row.widget) row.widget->removeEventFilter(this);
  }
}

// Drops every widget and height, as both came from the previous delegate; a height of -1 marks a
// row as not measured. Keys and row state stay.
void TlVirtualList::setDelegate(TlVirtualListDelegate delegate) {
  delegate_ = std::move(delegate);
  for (Row& row : rows_) {
    release(row);
    row.height = -1;
  }
  invalidateFrom(0);
  relayout();
}

void TlVirtualList::setReversed(bool reversed) {
  if (reversed == reversed_) return;
  reversed_ = reversed;
  // rows_ is in display order, so switching direction reverses it and index_ must be rebuilt. The
  // order that keys() reports is unchanged.
  std::reverse(rows_.begin(), rows_.end());
  reindex();
  invalidateFrom(0);
  // Stands for "the very bottom" until relayout clamps it; half the maximum leaves room for sums
  // with it.
  scroll_ = reversed_ ? std::numeric_limits<int>::max() / 2 : 0;
  relayout();
}

void TlVirtualList::setSurface(std::optional<ColorRole> role) {
  surface_ = role;
  viewport()->update();
}

void TlVirtualList::setPrefetchMargin(int pixels) {
  margin_ = std::max(0, pixels);
  relayout();
}

// --- items -----------------------------------------------------------------

void TlVirtualList::displayKeysInto(const QStringList& keys, std::vector<Row>& out) {
  // Takes rows_ and index_ apart, so the caller must store the result and call reindex before any
  // look-up. Rows whose key stays are moved over with their widget and height. Of duplicate keys
  // the first one met wins: A, B, A gives A, B, but in a reversed list, read from the end, keys()
  // then reports B, A.
  std::vector<Row> old = std::move(rows_);
  QHash<QString, int> oldIndex = std::move(index_);
  out.clear();
  out.reserve(size_t(keys.size()));
  QSet<QString> seen;
  seen.reserve(keys.size());
  const auto add = [&](const QString& key) {
    if (seen.contains(key)) return;  // a key names one row
    seen.insert(key);
    const auto it = oldIndex.constFind(key);
    if (it != oldIndex.constEnd()) {
      out.push_back(std::move(old[size_t(*it)]));
    } else {
      out.push_back(Row{key, -1, {}});
    }
  };
  if (reversed_) {
    for (auto it = keys.crbegin(); it != keys.crend(); ++it) add(*it);
  } else {
    for (const QString& key : keys) add(key);
  }
  for (Row& row : old) {
    // A row moved to the new list leaves an empty key behind; what still has a key here has left
    // the list and loses its widget and state.
    if (!row.key.isEmpty() && !seen.contains(row.key)) {
      release(row);
      state_.remove(row.key);
    }
  }
}

void TlVirtualList::setKeys(const QStringList& keys) {
  // Must come first: the anchor is read from the old rows and offsets, which the next steps
  // replace.
  const Anchor before = anchor();
  std::vector<Row> next;
  displayKeysInto(keys, next);
  rows_ = std::move(next);
  reindex();
  invalidateFrom(0);
  restore(before);
  relayout();
}

void TlVirtualList::insertKeys(int index, const QStringList& keys) {
  QStringList all = this->keys();
  // The index counts in the order of keys(), not from the top of the view; one out of range
  // appends.
  if (index < 0 || index > all.size()) index = int(all.size());
  for (int i = 0; i < keys.size(); ++i) all.insert(index + i, keys[i]);
  setKeys(all);
}

void TlVirtualList::removeKeys(const QStringList& keys) {
  QStringList all = this->keys();
  for (const QString& key : keys) all.removeAll(key);
  setKeys(all);
}

// Rebuilds the widgets of the given keys and has their heights measured again; unknown keys are
// skipped. first ends as the topmost changed row, since offsets up to it still hold.
void TlVirtualList::updateKeys(const QStringList& keys) {
  const Anchor before = anchor();
  int first = int(rows_.size());
  for (const QString& key : keys) {
    const auto it = index_.constFind(key);
    if (it == index_.constEnd()) continue;
    Row& row = rows_[size_t(*it)];
    const bool hadFocus = row.widget && row.widget->isAncestorOf(QApplication::focusWidget());
    const bool focused = hadFocus || (row.widget && row.widget->hasFocus());
    row.height = -1;
    first = std::min(first, *it);
    if (focused) {
      // The rebuilt row takes the focus straight from the old one, which goes
      // only then: hiding it first would pass the focus on to the next control
      // of the window (and a screen reader would hear it).
      Row old{row.key, -1, row.widget};
      // Without this realise would return the old widget instead of building a new one.
      row.widget = nullptr;
      old.widget->removeEventFilter(this);
      old.widget->setObjectName(QString());
      realise(row);
      // The focus goes to the row itself, even if a control inside the old one held it.
      if (row.widget && row.widget->focusPolicy() != Qt::NoFocus) row.widget->setFocus(Qt::OtherFocusReason);
      release(old);
    } else {
      release(row);
    }
  }
  // No key matched, so there is nothing to lay out.
  if (first == int(rows_.size())) return;
  invalidateFrom(first);
  restore(before);
  relayout();
}

QStringList TlVirtualList::keys() const {
  QStringList out;
  out.reserve(qsizetype(rows_.size()));
  for (const Row& row : rows_) out << row.key;
  if (reversed_) std::reverse(out.begin(), out.end());
  return out;
}

void TlVirtualList::reindex() {
  index_.clear();
  index_.reserve(qsizetype(rows_.size()));
  for (size_t i = 0; i < rows_.size(); ++i) index_.insert(rows_[i].key, int(i));
}

// --- state -----------------------------------------------------------------

QVariant TlVirtualList::rowState(const QString& key, const QString& name) const {
  const auto it = state_.constFind(key);
  return it == state_.constEnd() ? QVariant() : it->value(name);
}

// State belongs to the key, so it outlives a widget released by scrolling and goes when the key
// leaves the list. An invalid value removes the entry; an unknown key is ignored. The value is
// stored before the rebuild, so the delegate's build can already read it.
void TlVirtualList::setRowState(const QString& key, const QString& name, const QVariant& value, bool rebuild) {
  if (!index_.contains(key)) return;
  if (value.isValid()) {
    state_[key].insert(name, value);
  } else if (state_.contains(key)) {
    state_[key].remove(name);
  }
  if (rebuild) updateKeys({key});
}

// --- geometry --------------------------------------------------------------

void TlVirtualList::invalidateFrom(int index) { validOffsets_ = std::min(validOffsets_, std::max(index, 0) + 1); }

// offsets_[i] is the top of row i and the last entry the content height: heights 40, 60, 50 give
// 0, 40, 100, 150. Only entries past validOffsets_ are summed again. invalidateFrom(1) keeps two
// entries, 0 and 40, because a row's own top does not depend on its height.
void TlVirtualList::ensureOffsets() const {
  const size_t n = rows_.size();
  offsets_.resize(n + 1);
  offsets_[0] = 0;
  for (size_t i = size_t(std::max(validOffsets_, 1)); i <= n; ++i)
    offsets_[i] = offsets_[i - 1] + heightOf(rows_[i - 1]);
  validOffsets_ = int(n + 1);
}

int TlVirtualList::contentHeight() const {
  ensureOffsets();
  return offsets_.back();
}

int TlVirtualList::topPad() const {
  if (!reversed_) return 0;
  // Reversed content shorter than the view rests at the bottom: 250 px of rows in a 600 px view
  // start at 350.
  return std::max(0, viewport()->height() - contentHeight());
}

// The row covering content position y (clamped to the rows).
int TlVirtualList::indexAt(int y) const {
  ensureOffsets();
  if (rows_.empty()) return -1;
  // Finds the first row starting below y and steps back one. With tops 0, 40, 100, y = 40 gives
  // row 1; y = -5 clamps to row 0 and y = 500 to row 2.
  const auto it = std::upper_bound(offsets_.begin(), offsets_.end() - 1, y);
  return std::clamp(int(it - offsets_.begin()) - 1, 0, int(rows_.size()) - 1);
}

int TlVirtualList::scrollOffset() const { return scroll_; }

void TlVirtualList::setScrollOffset(int offset) {
  // Taken unclamped, as relayout limits it. Before the first layout with rows it has no effect,
  // because that layout starts at the leading edge.
  scroll_ = offset;
  relayout();
}

// In viewport coordinates, so a row scrolled out above has a negative top. An unknown key gives a
// null rectangle.
QRect TlVirtualList::rowRect(const QString& key) const {
  const auto it = index_.constFind(key);
  if (it == index_.constEnd()) return {};
  ensureOffsets();
  return QRect(0, topPad() + offsets_[size_t(*it)] - scroll_, viewport()->width(), heightOf(rows_[size_t(*it)]));
}

bool TlVirtualList::atLeadingEdge() const {
  const int max = std::max(0, contentHeight() - viewport()->height());
  // The leading edge is the bottom of a reversed list and the top of a normal one. Content that
  // fits the view counts as being there.
  return reversed_ ? scroll_ >= max : scroll_ <= 0;
}

TlVirtualList::Anchor TlVirtualList::anchor() const {
  Anchor a;
  if (!started_) return a;
  // A resize keeps a list that rested at its edge there.
  if (atLeadingEdge() || (restedAtEdge_ && viewport()->size() != laidOutSize_)) {
    a.atLeadingEdge = true;
    return a;
  }
  // Otherwise remembers the topmost visible row and how far its top lies from the scroll position:
  // a row at 100 with scroll 130 gives a delta of -30.
  const int i = indexAt(scroll_);
  if (i < 0) return a;
  a.key = rows_[size_t(i)].key;
  a.delta = offsets_[size_t(i)] - scroll_;
  return a;
}

void TlVirtualList::restore(const Anchor& a) {
  const int max = std::max(0, contentHeight() - viewport()->height());
  if (!started_) {
    scroll_ = reversed_ ? max : 0;
  } else if (a.atLeadingEdge) {
    scroll_ = reversed_ ? max : 0;
  } else if (const auto it = index_.constFind(a.key); !a.key.isEmpty() && it != index_.constEnd()) {
    ensureOffsets();
    // Puts the anchored row back at the same height in the view: if its top moved from 100 to 150,
    // a delta of -30 gives 180. If the row is gone, scroll_ stays and is only clamped.
    scroll_ = offsets_[size_t(*it)] - a.delta;
  }
  scroll_ = std::clamp(scroll_, 0, max);
}

// --- realising rows --------------------------------------------------------

QWidget* TlVirtualList::realise(Row& row) {
  // Returns the existing widget or builds one; null without a build function or when it yields
  // nothing, so callers must check. The row's widget becomes a child of the viewport, which keyOf
  // relies on.
  if (row.widget) return row.widget;
  if (!delegate_.build) return nullptr;
  QWidget* widget = delegate_.build(row.key);
  if (!widget) return nullptr;
  widget->setParent(viewport());
  widget->setProperty(kKeyProperty, row.key);
  widget->installEventFilter(this);
  row.widget = widget;
  // Under a single Tab stop a new row starts without its Tab policy.
  if (singleTabStop_) applyTabStop(widget, false);
  // The width is set before the widget is shown and measured, so its own layout works with the
  // real one.
  if (measuredWidth_ > 0) widget->resize(measuredWidth_, widget->height());
  // Needed because setParent hides a widget.
  widget->show();
  Q_EMIT rowRealised(row.key, widget);
  return widget;
}

void TlVirtualList::release(Row& row) {
  if (!row.widget) return;
  QWidget* widget = row.widget;
  // Cleared before hide(), which can move the focus and run handlers that look rows up.
  row.widget = nullptr;
  widget->removeEventFilter(this);
  // The row may be running the handler that led here: it goes once that returns,
  // and no longer answers to its key meanwhile.
  widget->setObjectName(QString());
  widget->hide();
  widget->deleteLater();
}

void TlVirtualList::measure(Row& row) {
  const int width = measuredWidth_;
  if (delegate_.measure) {
    // A measure function gives the height without building a widget. Results below 0 become 0 here
    // and below, since a negative height would count as not measured and be asked for on each
    // pass.
    row.height = std::max(0, delegate_.measure(row.key, width));
    return;
  }
  QWidget* widget = realise(row);
  if (!widget) {
    row.height = 0;
    return;
  }
  row.height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
  row.height = std::max(0, row.height);
}

void TlVirtualList::relayout() {
  // Building and placing rows can lead back here, through a resize for example; the nested call is
  // dropped.
  if (laying_) return;
  laying_ = true;
  const int width = viewport()->width();
  const int vh = viewport()->height();
  // The first rows paint before those of the margin, which come right after the frame.
  bool releaseMarginLater = false;
  if (!started_ && !rows_.empty()) {
    // The first rows: at the leading edge.
    started_ = true;
    marginHeld_ = releaseMarginLater = margin_ > 0;
    scroll_ = reversed_ ? std::numeric_limits<int>::max() / 2 : 0;
    scroll_ = std::clamp(scroll_, 0, std::max(0, contentHeight() - vh));
  }
  // Taken before the heights are reset, while the offsets still describe what was on screen.
  const Anchor before = anchor();
  if (width != measuredWidth_) {
    // Heights hold for one width: all are measured again as they come near.
    measuredWidth_ = width;
    for (Row& row : rows_) row.height = -1;
    invalidateFrom(0);
  }
  int first = 0;
  int last = -1;
  // Measuring a row moves the ones after it and can bring unmeasured rows into the window, so the
  // window is worked out again until a pass finds nothing to measure. Eight passes bound the work.
  for (int pass = 0; pass < 8 && !rows_.empty(); ++pass) {
    const int max = std::max(0, contentHeight() - vh);
    scroll_ = std::clamp(scroll_, 0, max);
    const int pad = topPad();
    const int margin = marginHeld_ ? 0 : margin_;
    // View position 0 is content position scroll_ - pad. With scroll 1000, no pad, a 600 px view
    // and a 200 px margin, the window covers 800 to 1800.
    first = indexAt(scroll_ - pad - margin);
    last = indexAt(scroll_ - pad + vh + margin);
    bool changed = false;
    for (int i = first; i <= last; ++i) {
      Row& row = rows_[size_t(i)];
      if (row.height >= 0) continue;
      measure(row);
      invalidateFrom(i);
      changed = true;
    }
    if (!changed) break;
    // Heights above the view may just have changed; this keeps the anchored row from jumping.
    restore(before);
  }
  // Rows outside the window go, except one holding the focus.
  const QWidget* focus = QApplication::focusWidget();
  ensureOffsets();
  const int pad = topPad();
  for (int i = 0; i < int(rows_.size()); ++i) {
    Row& row = rows_[size_t(i)];
    const bool inside = i >= first && i <= last;
    if (!inside) {
      if (!row.widget) continue;
      if (focus && (row.widget == focus || row.widget->isAncestorOf(focus))) {
        // The focused row is kept outside the window but still moved to its true place, so it
        // scrolls along with the others.
        row.widget->setGeometry(0, pad + offsets_[size_t(i)] - scroll_, width, heightOf(row));
        continue;
      }
      release(row);
      continue;
    }
    // Rows sized by the delegate's measure function get their widget only here.
    QWidget* widget = realise(row);
    if (widget) widget->setGeometry(0, pad + offsets_[size_t(i)] - scroll_, width, heightOf(row));
  }
  syncScrollBar();
  // Remembered for anchor(), which cannot tell after a resize. A reversed list with 1000 px of
  // rows in a 600 px view rests at 400; shrunk to 500 px the bottom is at 500, and 400 no longer
  // looks like the edge.
  restedAtEdge_ = atLeadingEdge();
  laidOutSize_ = viewport()->size();
  viewport()->update();
  laying_ = false;
  // Behind the frame's paint, which is posted at low priority too.
  if (releaseMarginLater) QCoreApplication::postEvent(this, new QEvent(marginReleaseEvent()), Qt::LowEventPriority);
}

QEvent::Type TlVirtualList::marginReleaseEvent() {
  // Registered once on first use, so the sender and event() compare the same type.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

bool TlVirtualList::event(QEvent* event) {
  if (event->type() == marginReleaseEvent()) {
    marginHeld_ = false;
    relayout();
    return true;
  }
  return QAbstractScrollArea::event(event);
}

void TlVirtualList::syncScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  // With signals blocked, writing scroll_ to the bar does not come back through scrollContentsBy
  // as a move by the user.
  const QSignalBlocker block(bar);
  const int vh = viewport()->height();
  bar->setRange(0, std::max(0, contentHeight() - vh));
  bar->setPageStep(std::max(1, vh));
  bar->setValue(scroll_);
}

// --- look-ups --------------------------------------------------------------

QWidget* TlVirtualList::row(const QString& key) const {
  // Null both for an unknown key and for a row that has no widget at the moment.
  const auto it = index_.constFind(key);
  return it == index_.constEnd() ? nullptr : rows_[size_t(*it)].widget.data();
}

std::vector<QWidget*> TlVirtualList::realisedRows() const {
  std::vector<QWidget*> out;
  for (const Row& row : rows_) {
    if (row.widget) out.push_back(row.widget);
  }
  return out;
}

QString TlVirtualList::keyOf(const QWidget* widget) const {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (w->parentWidget() != viewport()) continue;
    const QString key = w->property(kKeyProperty).toString();
    // A released widget waiting for deletion still carries its key, so it counts only while it is
    // that row's current widget.
    return row(key) == w ? key : QString();
  }
  return {};
}

// --- navigation ------------------------------------------------------------

bool TlVirtualList::scrollToKey(const QString& key) {
  const auto it = index_.constFind(key);
  if (it == index_.constEnd()) return false;
  const int i = *it;
  // Keeps the coming relayout from treating this as the first layout and jumping to the leading
  // edge.
  started_ = true;
  // relayout may measure neighbours and shift the row, so its place is checked again, up to four
  // times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    Row& row = rows_[size_t(i)];
    if (row.height < 0 && measuredWidth_ == viewport()->width()) {
      measure(row);
      invalidateFrom(i);
    }
    ensureOffsets();
    const int top = offsets_[size_t(i)];
    const int bottom = top + heightOf(row);
    const int vh = viewport()->height();
    // Scrolls as little as needed: with scroll 300 and a 600 px view, a row from 850 to 950 gives
    // 350. A row above the view or taller than it is aligned at its top.
    if (top < scroll_ || bottom - top > vh) {
      scroll_ = top;
    } else if (bottom > scroll_ + vh) {
      scroll_ = bottom - vh;
    }
    relayout();
    const QRect r = rowRect(key);
    if (r.top() >= 0 && (r.bottom() < vh || r.height() > vh)) break;
  }
  return true;
}

bool TlVirtualList::focusKey(const QString& key) {
  // Scrolling comes first because a row far from the view has no widget to focus. The list stays
  // scrolled even if the row then refuses the focus.
  if (!scrollToKey(key)) return false;
  QWidget* widget = row(key);
  if (!widget || widget->focusPolicy() == Qt::NoFocus || !widget->isEnabled()) return false;
  widget->setFocus(Qt::OtherFocusReason);
  return true;
}

// Starts at the row after from, so -1 with step 1 tries the first row and the row count with step
// -1 the last. Rows that cannot take the focus are passed over.
bool TlVirtualList::moveFocus(int from, int step) {
  for (int i = from + step; i >= 0 && i < int(rows_.size()); i += step) {
    const QString key = rows_[size_t(i)].key;
    if (focusKey(key)) return true;
  }
  return false;
}

bool TlVirtualList::focusFirstRow() { return moveFocus(-1, 1); }

void TlVirtualList::setSingleTabStop(bool single) {
  if (single == singleTabStop_) return;
  singleTabStop_ = single;
  setFocusPolicy(single ? Qt::TabFocus : Qt::NoFocus);
  FocusOrder::setSingleStop(this, single);
  for (const Row& row : rows_) {
    // Turning the mode on takes Tab from the realised rows; turning it off gives each widget its
    // own policy back.
    if (row.widget) applyTabStop(row.widget, !single);
  }
}

void TlVirtualList::applyTabStop(QWidget* row, bool current) {
  QList<QWidget*> widgets = row->findChildren<QWidget*>();
  widgets.prepend(row);
  for (QWidget* widget : widgets) {
    // The first call stores the original policy, and later calls work from that, so repeating them
    // loses nothing. Widgets that do not take Tab are left unmarked. Only the Tab bit is removed:
    // a Qt::StrongFocus control still takes a click.
    QVariant original = widget->property(kListTabPolicyProperty);
    if (!original.isValid()) {
      if (!(widget->focusPolicy() & Qt::TabFocus)) continue;
      original = int(widget->focusPolicy());
      widget->setProperty(kListTabPolicyProperty, original);
    }
    const auto policy = Qt::FocusPolicy(original.toInt());
    widget->setFocusPolicy(current ? policy : Qt::FocusPolicy(policy & ~Qt::TabFocus));
  }
}

void TlVirtualList::makeCurrent(const QString& key) { currentKey_ = key; }

bool TlVirtualList::enterFromTab() {
  // focusKey fails if the remembered row has been removed or cannot take the focus; the search
  // below then takes over.
  if (!currentKey_.isEmpty() && focusKey(currentKey_)) return true;
  // Else the row in view nearest the leading edge: the top, or the newest at the bottom.
  ensureOffsets();
  const int edge = reversed_ ? scroll_ + viewport()->height() - 1 : scroll_;
  const int at = std::clamp(indexAt(edge), 0, std::max(0, int(rows_.size()) - 1));
  const int inward = reversed_ ? -1 : 1;
  // Tries the row at the edge and those further in, then the ones beyond the edge: in a reversed
  // list with at = 7 that is 7, 6, 5 and on down, then 8, 9 and up.
  return !rows_.empty() && (moveFocus(at - inward, inward) || moveFocus(at, -inward));
}

void TlVirtualList::focusInEvent(QFocusEvent* event) {
  // The list does not keep the focus in this mode; it hands it to a row, or on past itself.
  QAbstractScrollArea::focusInEvent(event);
  if (!singleTabStop_) return;
  if (enterFromTab()) return;
  // Nothing to land on: Tab goes on past the empty list.
  if (event->reason() == Qt::BacktabFocusReason) {
    focusPreviousChild();
  } else if (event->reason() == Qt::TabFocusReason) {
    focusNextChild();
  }
}

bool TlVirtualList::focusNextPrevChild(bool next) {
  QWidget* focus = QApplication::focusWidget();
  if (!singleTabStop_ || !focus || !isAncestorOf(focus)) return QAbstractScrollArea::focusNextPrevChild(next);
  // Inside the list Tab goes through the current row and the controls in it
  // that take Tab elsewhere, then out of the list.
  QList<QWidget*> stops;
  if (QWidget* current = row(currentKey_)) {
    stops.append(current);
    for (QWidget* w : current->findChildren<QWidget*>()) {
      // The stored policy marks the controls that would take Tab, as their live policy no longer
      // says so.
      const QVariant original = w->property(kListTabPolicyProperty);
      if (original.isValid() && (original.toInt() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) stops.append(w);
    }
  }
  const qsizetype at = stops.indexOf(focus);
  const qsizetype to = at + (next ? 1 : -1);
  // A focus outside the stops gives at = -1 and leaves the list.
  if (at >= 0 && to >= 0 && to < stops.size()) {
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  // Out: the next (or previous) stop of the window's Tab order that is not part of the list.
  if (QWidget* root = FocusOrder::rootOf(this)) return FocusOrder::step(root, next);
  for (QWidget* w = next ? nextInFocusChain() : previousInFocusChain(); w && w != this;
       w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
    if (isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled()) continue;
    w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  // Tab counts as handled even with nowhere to go, and the focus stays where it is.
  return true;
}

bool TlVirtualList::eventFilter(QObject* watched, QEvent* event) {
  // The filter sits on the row widgets, not on their children. Keys pressed in a control inside a
  // row arrive here once that control leaves them unhandled.
  if (event->type() == QEvent::FocusIn) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const QString key = keyOf(widget);
    if (!key.isEmpty()) {
      makeCurrent(key);
      // Reveals a row that took the focus from outside the list (Tab, a click at its edge).
      const QRect r = rowRect(key);
      if (r.top() < 0 || r.bottom() >= viewport()->height()) scrollToKey(key);
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto found = index_.constFind(keyOf(widget));
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (found != index_.constEnd()) {
      const int index = *found;
      const int n = int(rows_.size());
      switch (key) {
        case Qt::Key_Down:
          moveFocus(index, 1);
          return true;
        case Qt::Key_Up:
          if (!moveFocus(index, -1) && onLeaveTop_) {
            // Runs a copy, so the handler may replace onLeaveTop_ while it is running.
            auto leave = onLeaveTop_;
            leave();
          }
          return true;
        case Qt::Key_Home:
          moveFocus(-1, 1);
          return true;
        case Qt::Key_End:
          moveFocus(n, -1);
          return true;
        case Qt::Key_PageDown:
        case Qt::Key_PageUp: {
          ensureOffsets();
          const int page = std::max(1, viewport()->height());
          // Looks for the row one page away from this row's top: with 50 px rows and a 600 px
          // view, row 3 at 150 leads to 750, which is row 15.
          const int y = offsets_[size_t(index)] + (key == Qt::Key_PageDown ? page : -page);
          const int target = std::clamp(indexAt(y), 0, n - 1);
          const int step = key == Qt::Key_PageDown ? 1 : -1;
          // Tries the target and the rows beyond it; if none takes the focus, it searches onward
          // from the neighbouring row instead.
          if (target != index && !moveFocus(target - step, step)) moveFocus(index, step);
          return true;
        }
        default:
          break;
      }
    }
  }
  return QAbstractScrollArea::eventFilter(watched, event);
}

// --- events ----------------------------------------------------------------

void TlVirtualList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  const Anchor before = anchor();
  restore(before);
  relayout();
}

void TlVirtualList::scrollContentsBy(int, int) {
  if (laying_) return;
  // The bar's value is the absolute position, so the deltas are not needed; relayout moves the
  // rows itself.
  scroll_ = verticalScrollBar()->value();
  relayout();
}

bool TlVirtualList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Paint) {
    if (surface_) QPainter(viewport()).fillRect(viewport()->rect(), TalvioColorsContext::colors(this).role(*surface_));
    // Paint ends here even without a surface colour, so that whatever lies behind the list shows
    // through.
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace talvio
