#pragma once

#include "core/theme/talvio_colors.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace talvio {

// What a virtualised list asks of its owner, row by row. Rows are named by
// keys that stay the same for as long as the item they show exists.
struct TlVirtualListDelegate {
  // Builds the widget of the row `key`; the list parents it, places it and
  // deletes it once the row leaves the viewport and its prefetch margin. The
  // widget carries its own objectName key ("area.part.id").
  std::function<QWidget*(const QString& key)> build{};
  // The row's height at `width`; measured once per width and cached. When
  // absent the list builds the row and asks its heightForWidth (or size hint).
  std::function<int(const QString& key, int width)> measure{};
};

// A vertical list of keyed rows of which only those inside the viewport plus
// `prefetchMargin` pixels above and below exist as widgets (the margin's
// rows only once the first rows have painted). Everything that
// belongs to a row and must outlive its widget (selection, highlight, swipe
// position, an open menu, playback) is kept by key in rowState(), so it
// survives scrolling away and back, inserts, reordering and re-layout.
// - Heights: rows not yet measured count as estimatedRowHeight; a row is
//   measured when it first comes near the viewport and again after
//   updateKeys() or a width change.
// - Order: keys are given first to last; a reversed list shows the first
//   key at the bottom (newest at the bottom), starts at the bottom and sits at
//   the bottom while shorter than the viewport.
// - Anchoring: a change above the viewport keeps the row at its top edge in
//   place; a list resting at its leading edge (top, or bottom when reversed)
//   stays there, so new items there come into view.
// - Keyboard: the focused row stays alive while scrolled away. Up and Down
//   (also Page Up/Down, Home, End) move the focus to the next row that takes
//   focus, building and revealing it; the row itself handles Enter and Space.
// - A focused row, however it got the focus, is scrolled into view.
// - setSingleTabStop(true): the list is one stop of the Tab order. Tab enters
//   at the current row (the one focused last, else the one in view nearest the
//   leading edge), goes through the controls inside it and then leaves the
//   list; Shift+Tab the other way. The arrows move between rows.
// - Tests and assistive technology find realised rows as child widgets by
//   their keys (row(key), or findChild on the row's objectName).
class TlVirtualList : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int defaultPrefetchMargin = 600;

  explicit TlVirtualList(QWidget* parent = nullptr);
  ~TlVirtualList() override;

  void setDelegate(TlVirtualListDelegate delegate);
  void setReversed(bool reversed);
  bool reversed() const { return reversed_; }
  void setPrefetchMargin(int pixels);
  int prefetchMargin() const { return margin_; }
  void setEstimatedRowHeight(int pixels) { estimate_ = pixels; }
  int estimatedRowHeight() const { return estimate_; }
  // What the viewport shows under and below the rows (`surface` by default; none: see-through).
  void setSurface(std::optional<ColorRole> role);
  // Called when Up is pressed on the first row that takes focus.
  void setOnLeaveTop(std::function<void()> onLeaveTop) { onLeaveTop_ = std::move(onLeaveTop); }
  void setSingleTabStop(bool single);
  bool singleTabStop() const { return singleTabStop_; }
  // The row that Tab enters, once one has had the focus.
  QString currentKey() const { return currentKey_; }

  // Replaces the items, first to last. Measured heights and state of keys
  // still present are kept; those of keys gone are dropped. Realised rows of
  // kept keys are kept as they are (call updateKeys for changed ones).
  void setKeys(const QStringList& keys);
  // Inserts `keys` before the item at `index` (first-to-last order; -1 appends).
  void insertKeys(int index, const QStringList& keys);
  void removeKeys(const QStringList& keys);
  // The items changed: these rows are built and measured again; the others are untouched.
  void updateKeys(const QStringList& keys);
  QStringList keys() const;
  int count() const { return int(rows_.size()); }
  bool contains(const QString& key) const { return index_.contains(key); }

  // State kept by key for as long as the key is listed.
  QVariant rowState(const QString& key, const QString& name) const;
  // Sets a value; `rebuild` builds the row again if it exists (for state its widget shows).
  void setRowState(const QString& key, const QString& name, const QVariant& value, bool rebuild = false);

  // The widget of a realised row, or null.
  QWidget* row(const QString& key) const;
  // Realised rows, top to bottom.
  std::vector<QWidget*> realisedRows() const;
  // The key of a row widget (or of a widget inside one); empty when none.
  QString keyOf(const QWidget* widget) const;

  // Scrolls as little as needed to show the whole row (or its top when taller
  // than the viewport), building it; false when the key is not listed.
  bool scrollToKey(const QString& key);
  // Focuses the row (revealing it); false when it is not listed or takes no focus.
  bool focusKey(const QString& key);
  // Focuses the first row that takes focus; false when none.
  bool focusFirstRow();
  // Focuses the row Tab enters at (the current one, else the one in view
  // nearest the leading edge) without the list itself taking the focus on
  // the way; false when no row takes it.
  bool enterFromTab();
  // The row's rectangle in viewport coordinates (estimated while not measured).
  QRect rowRect(const QString& key) const;
  int scrollOffset() const;
  void setScrollOffset(int offset);
  int contentHeight() const;

 Q_SIGNALS:
  void rowRealised(const QString& key, QWidget* row);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  struct Row {
    QString key;
    int height = -1;  // measured at measuredWidth_, -1 when not
    QPointer<QWidget> widget;
  };

  int heightOf(const Row& row) const { return row.height >= 0 ? row.height : estimate_; }
  void ensureOffsets() const;
  void invalidateFrom(int index);
  void reindex();
  int indexAt(int y) const;
  int topPad() const;
  // Builds and measures the rows near the viewport and drops the others; keeps the anchor row still.
  void relayout();
  void measure(Row& row);
  QWidget* realise(Row& row);
  void release(Row& row);
  void syncScrollBar();
  // Scroll position bookkeeping around changes.
  struct Anchor {
    QString key;
    int delta = 0;
    bool atLeadingEdge = false;
  };
  static QEvent::Type marginReleaseEvent();
  Anchor anchor() const;
  void restore(const Anchor& anchor);
  bool atLeadingEdge() const;
  bool moveFocus(int from, int step);
  void displayKeysInto(const QStringList& keys, std::vector<Row>& out);
  void applyTabStop(QWidget* row, bool current);
  void makeCurrent(const QString& key);

  TlVirtualListDelegate delegate_;
  std::vector<Row> rows_;  // top to bottom
  QHash<QString, int> index_;
  QHash<QString, QVariantMap> state_;
  mutable std::vector<int> offsets_;  // offsets_[i] = top of row i, offsets_[n] = content height
  mutable int validOffsets_ = 0;
  int measuredWidth_ = -1;
  int margin_ = defaultPrefetchMargin;
  // Until the first rows have painted, only the rows in view are built.
  bool marginHeld_ = false;
  int estimate_ = 56;
  int scroll_ = 0;
  bool reversed_ = false;
  bool laying_ = false;
  bool started_ = false;
  bool restedAtEdge_ = false;
  QSize laidOutSize_;
  std::optional<ColorRole> surface_ = ColorRole::surface;
  std::function<void()> onLeaveTop_;
  bool singleTabStop_ = false;
  QString currentKey_;
};

}  // namespace talvio
