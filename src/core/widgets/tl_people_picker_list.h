#pragma once

#include "core/widgets/tl_person_row.h"

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <vector>

namespace talvio {

class LoopState;

// The rows of the people picker on `surface`, built lazily: only the rows
// that are on screen or about one screen below exist. Arrow keys move focus
// between the rows that can be toggled; arrow up from the first one calls
// onLeaveTop. A rebuild keeps the scroll position and the focused person.
// While refreshing, a 2 px indeterminate bar lies over the top edge.
// Key "peoplePicker.list"; rows "peoplePicker.row.<id>".
class TlPeoplePickerList : public QScrollArea {
  Q_OBJECT

 public:
  struct Entry {
    QString id;
    TlPersonRowConfig row;
  };

  explicit TlPeoplePickerList(QWidget* parent = nullptr);

  // Replaces the rows; the focused row's person keeps the focus if still listed.
  void setEntries(std::vector<Entry> entries);
  void setRefreshing(bool refreshing);
  void setOnLeaveTop(std::function<void()> onLeaveTop) { onLeaveTop_ = std::move(onLeaveTop); }

  int entryCount() const { return int(entries_.size()); }
  // The rows built so far, in order.
  const std::vector<TlPersonRow*>& rows() const { return rows_; }
  TlPersonRow* row(const QString& id) const;
  // Focuses the first row that can be toggled, building rows until one is found; false when none.
  bool focusFirstRow();
  bool refreshing() const { return refreshing_; }
  QWidget* refreshBar() const { return bar_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Builds rows until they reach one screen below the visible part (or `index` exists).
  void buildRows(int index = -1);
  TlPersonRow* makeRow(int index);
  void placeRows();
  // Moves the focus from the row at `from` by `step` to the next row that can take it.
  bool moveFocus(int from, int step);
  int indexOf(const QWidget* widget) const;

  std::vector<Entry> entries_;
  std::vector<TlPersonRow*> rows_;
  QWidget* page_;
  QWidget* bar_;
  bool refreshing_ = false;
  std::function<void()> onLeaveTop_;
};

}  // namespace talvio
