#pragma once

#include "core/widgets/tl_person_row.h"
#include "core/widgets/tl_virtual_list.h"

#include <QHash>

#include <functional>
#include <vector>

namespace talvio {

// The rows of the people picker on `surface`, in a virtualised list: only the
// rows on screen and within the prefetch margin exist. Arrow keys move focus
// between the rows that can be toggled; arrow up from the first one calls
// onLeaveTop. A rebuild keeps the scroll position and the focused person.
// While refreshing, a 2 px indeterminate bar lies over the top edge.
// Key "peoplePicker.list"; rows "peoplePicker.row.<id>".
class TlPeoplePickerList : public TlVirtualList {
  Q_OBJECT

 public:
  struct Entry {
    QString id;
    // Rows are built from it again as they scroll into view: no `trailing` widget here.
    TlPersonRowConfig row;
  };

  explicit TlPeoplePickerList(QWidget* parent = nullptr);

  // Replaces the rows; the focused row's person keeps the focus if still listed.
  void setEntries(std::vector<Entry> entries);
  void setRefreshing(bool refreshing);

  int entryCount() const { return int(entries_.size()); }
  // The rows that exist now, top to bottom.
  std::vector<TlPersonRow*> rows() const;
  TlPersonRow* row(const QString& id) const;
  bool refreshing() const { return refreshing_; }
  QWidget* refreshBar() const { return bar_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<Entry> entries_;
  QHash<QString, int> byId_;
  QWidget* bar_ = nullptr;
  bool refreshing_ = false;
};

}  // namespace talvio
