#pragma once

#include "core/widgets/tl_picker_person.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;

namespace talvio {

class PickerLayout;
class TlPeoplePickerFooter;
class TlPeoplePickerList;
class TlPersonChip;
class TlScrollView;
class TlTextField;

// What fills the picker's list area.
enum class TlPeoplePickerView { list, loading, noResults, offline, failed };

// The values the people picker is built from; the caller owns them all.
struct TlPeoplePickerParams {
  // Rows of the list, in order.
  std::vector<TlPickerPerson> people{};
  // Picked people in the caller's order (the chips).
  std::vector<TlPickerPerson> picked{};
  // A row was tapped; without it rows cannot be toggled.
  std::function<void(const TlPickerPerson&)> onToggle{};
  // A chip was tapped; without it chips are disabled.
  std::function<void(const TlPickerPerson&)> onRemove{};
  // Buttons of the footer, taken over by the picker; pass the same ones again to keep them.
  std::vector<QWidget*> footerButtons{};
  bool showFooter = false;
  TlPeoplePickerView view = TlPeoplePickerView::list;
  // A new search runs while the old results stay: a thin bar over the list.
  bool refreshing = false;
  // The query the results are for (the no-results title).
  QString query{};
  // Every edit of the search field; without it the field is disabled.
  std::function<void(const QString&)> onQueryChanged{};
  // "Try again" of the offline and failed states; without it the button is disabled.
  std::function<void()> onRetry{};
  // The two-pane form (dialogs on wide windows).
  bool dense = false;
  // Focus the search field when the picker is first shown.
  bool autofocus = false;
};

// The searchable multi-select list of people of the new-group and
// add-members flows: chips of the people picked so far, a search field, the
// matching people (or a loading, empty, offline or failed state) and an
// optional selection footer, stacked by a PickerLayout inside a scroll view
// ("peoplePicker.scroll") that scrolls only when the pieces need more height
// than there is. The picker owns no data: the caller rebuilds it with
// setParams(), which keeps the search field (its editor is the text
// controller), the chip area's scroll position, the list's scroll position
// and the keyboard focus. Arrow down in the field enters the list, arrows
// move through the rows and arrow up from the first row returns to the field.
class TlPeoplePicker : public QWidget {
  Q_OBJECT

 public:
  explicit TlPeoplePicker(TlPeoplePickerParams params, QWidget* parent = nullptr);

  // The rebuild: shows the new values.
  void setParams(TlPeoplePickerParams params);
  const TlPeoplePickerParams& params() const { return params_; }

  // The largest height of the chip area for the available height (none: unbounded).
  static int chipAreaCap(std::optional<int> available);

  TlTextField* searchField() const { return search_; }
  QWidget* searchSection() const;
  TlScrollView* scrollView() const { return scroll_; }
  PickerLayout* pickerLayout() const { return layout_; }
  // The chip area; hidden while nobody is picked.
  QScrollArea* chipArea() const;
  const std::vector<TlPersonChip*>& chips() const { return chips_; }
  TlPersonChip* chip(const QString& id) const;
  // The list of rows; null unless the view is the list.
  TlPeoplePickerList* list() const { return list_; }
  // What the list area shows now (the list, the skeleton or a state panel).
  QWidget* listContent() const;
  QWidget* listSlot() const;
  // Null unless showFooter.
  TlPeoplePickerFooter* footer() const { return footer_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class ChipArea;
  class ListSlot;
  class SearchSection;

  void rebuildChips(const std::vector<TlPickerPerson>& before);
  void rebuildSearch();
  void rebuildList(const TlPeoplePickerParams& before);
  void rebuildFooter(const std::vector<QWidget*>& before);
  void toggle(const TlPickerPerson& person);
  void remove(const TlPickerPerson& person);
  void scrollChipsToEnd();

  TlPeoplePickerParams params_;
  TlScrollView* scroll_;
  PickerLayout* layout_;
  ChipArea* chipArea_;
  SearchSection* searchSection_;
  TlTextField* search_;
  ListSlot* slot_;
  TlPeoplePickerList* list_ = nullptr;
  QPointer<QWidget> state_;
  TlPeoplePickerFooter* footer_ = nullptr;
  std::vector<TlPersonChip*> chips_;
  bool shownOnce_ = false;
};

}  // namespace talvio
