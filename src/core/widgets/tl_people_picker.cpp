/*
 * Shows a people picker (chips, search field, list area, footer) built from one parameter value.
 * setParams() swaps that value, rebuilds the pieces in order, lays them out and then repairs the
 * focus. User actions leave through the callbacks in params_, and the picked people change when
 * the owner passes new parameters. As a callback may do that while it runs, callbacks are copied
 * before the call and replaced widgets are retired instead of deleted on the spot. resizeEvent()
 * passes the picker's height on to the chip area and the layout.
 */
#include "core/widgets/tl_people_picker.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/picker_layout.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_people_picker_footer.h"
#include "core/widgets/tl_people_picker_list.h"
#include "core/widgets/tl_people_search_state.h"
#include "core/widgets/tl_people_skeleton.h"
#include "core/widgets/tl_person_chip.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text_field.h"
#include "core/widgets/wrap_layout.h"
#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace talvio {

namespace {

constexpr int kSideInset = 16;
constexpr int kChipGap = 8;

// Sends a layout request at once, so that sizes are right before this call returns.
void layoutNow(QWidget* widget) {
  // sendEvent() delivers before it returns and does not take ownership, so the event can live on
  // the stack. A posted request would wait for the event loop.
  QEvent request(QEvent::LayoutRequest);
  QCoreApplication::sendEvent(widget, &request);
}

// Hides a replaced piece and deletes it once the event that led here is over:
// it may be the very row, chip or button whose tap runs now.
void retire(QWidget* widget) {
  // Null is accepted, so callers can pass a piece that does not exist yet.
  if (!widget) return;
  widget->hide();
  widget->deleteLater();
}

bool inside(const QWidget* ancestor, const QWidget* widget) {
  // isAncestorOf() does not count the widget itself, hence the extra comparison.
  return widget && (widget == ancestor || ancestor->isAncestorOf(widget));
}

// The picked chips, wrapped in lines under the chip area's insets.
class ChipPage final : public QWidget {
 public:
  void setChips(const std::vector<TlPersonChip*>& chips, bool dense) {
    chips_.assign(chips.begin(), chips.end());
    dense_ = dense;
    for (QWidget* chip : chips_) {
      chip->setParent(this);
      // setParent() hides a widget, so the chip has to be shown again.
      chip->show();
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // New chips need positions even when the page keeps its size and gets no resize event.
    place();
    updateGeometry();
  }

  int top() const { return dense_ ? 12 : 6; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // Without chips the top inset goes too, so the page takes no height.
    if (chips_.empty()) return 0;
    // This call measures and leaves the chips where they are; place() makes the same call with
    // true to move them. Gaps and area have to agree in both, or the height would not fit the
    // lines.
    return top() + wrapWidgets(chips_, area(width), kChipGap, dense_ ? 8 : 0, Qt::AlignLeft, false);
  }
  QSize sizeHint() const override { return {320, heightForWidth(320)}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }

 private:
  QRect area(int width) const { return QRect(kSideInset, top(), std::max(0, width - 2 * kSideInset), 0); }
  void place() {
    // Lines start at the right edge in right-to-left layouts. The measuring call can use a fixed
    // side because alignment does not change the height.
    const Qt::Alignment start = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    wrapWidgets(chips_, area(width()), kChipGap, dense_ ? 8 : 0, start, true);
  }

  std::vector<QWidget*> chips_;
  bool dense_ = false;
};

}  // namespace

// The chips of the picked people; scrolls by itself when they need more than its cap.
class TlPeoplePicker::ChipArea final : public TlScrollView {
 public:
  explicit ChipArea(QWidget* parent) : TlScrollView(parent) {
    setAccessibleName(AppLocalizations::ofOrEnglish(parent).kit().pickerChosenPeople());
    setFocusPolicy(Qt::NoFocus);
    page_ = new ChipPage;
    setPage(page_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  void setChips(const std::vector<TlPersonChip*>& chips, bool dense) {
    // The page goes first because this area's height is taken from it. The parent is then told of
    // the new hint, and the area's own layout is brought up to date at once.
    page_->setChips(chips, dense);
    updateGeometry();
    layoutNow(this);
  }
  void setCap(int cap) {
    if (cap == cap_) return;
    cap_ = cap;
    updateGeometry();
  }
  int cap() const { return cap_; }

  bool hasHeightForWidth() const override { return true; }
  // Up to the cap the area is as tall as its chips; beyond it the chips scroll. With a cap of 150,
  // chips of 90 px give 90 and chips of 260 px give 150.
  int heightForWidth(int width) const override { return std::min(cap_, page_->heightForWidth(width)); }
  QSize sizeHint() const override { return {320, heightForWidth(320)}; }
  QSize minimumSizeHint() const override { return {0, 0}; }

 private:
  ChipPage* page_;
  int cap_ = 200;
};

// The search field between its insets, over a 1 px `border` line.
class TlPeoplePicker::SearchSection final : public QWidget {
 public:
  explicit SearchSection(QWidget* parent) : QWidget(parent) {
    field_ = new TlTextField(this);
    field_->setKey(QStringLiteral("peoplePicker.search"));
    field_->setSearch(true);
    field_->setSize(TlTextFieldSize::medium);
    const KitTexts& words = AppLocalizations::ofOrEnglish(parent).kit();
    field_->setHint(words.pickerSearchHint());
    field_->setSemanticsLabel(words.pickerSearchLabel());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  TlTextField* field() const { return field_; }
  void setTop(int top) {
    if (top == top_) return;
    top_ = top;
    // The field is moved right away, since the section may not be resized until the parent lays
    // out again.
    place();
    updateGeometry();
  }

  bool hasHeightForWidth() const override { return true; }
  // The inset above the field, the field, 12 px below it and 1 px for the line. place() uses the
  // same field height, so the two have to change together.
  int heightForWidth(int) const override { return top_ + textFieldHeight(TlTextFieldSize::medium) + 12 + 1; }
  QSize sizeHint() const override { return {320, heightForWidth(320)}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(QRect(0, height() - 1, width(), 1), TalvioColorsContext::colors(this).border);
  }

 private:
  void place() {
    field_->setGeometry(kSideInset, top_, std::max(0, width() - 2 * kSideInset),
                        textFieldHeight(TlTextFieldSize::medium));
  }

  TlTextField* field_;
  int top_ = 12;
};

// The list area: shows one piece (the list, the skeleton or a state panel) at its full size.
class TlPeoplePicker::ListSlot final : public QWidget {
 public:
  explicit ListSlot(QWidget* parent) : QWidget(parent) {}

  // The earlier content is not deleted here; the caller retires it.
  void setContent(QWidget* content) {
    content_ = content;
    if (!content) return;
    content->setParent(this);
    // Fitted here because the slot may already have its final size and get no resize event.
    content->setGeometry(rect());
    content->show();
  }
  QWidget* content() const { return content_; }
  QSize sizeHint() const override { return {320, PickerLayout::minListHeight}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (content_) content_->setGeometry(rect());
  }

 private:
  // Guarded, so content deleted elsewhere is not resized through a stale pointer.
  QPointer<QWidget> content_;
};

TlPeoplePicker::TlPeoplePicker(TlPeoplePickerParams params, QWidget* parent) : QWidget(parent) {
  scroll_ = new TlScrollView(this);
  scroll_->setObjectName(QStringLiteral("peoplePicker.scroll"));
  layout_ = new PickerLayout;
  // Children in the order of the pieces: chips, search, list, footer.
  chipArea_ = new ChipArea(layout_);
  searchSection_ = new SearchSection(layout_);
  slot_ = new ListSlot(layout_);
  PickerLayout::markList(slot_, true);
  scroll_->setPage(layout_);
  search_ = searchSection_->field();
  search_->setOnChanged([this](const QString& text) {
    // The callback may rebuild the picker; run a copy.
    auto changed = params_.onQueryChanged;
    if (changed) changed(text);
  });
  // Lets eventFilter() see the Down key before the editor does.
  search_->editor()->installEventFilter(this);
  // Comes last because it uses the pieces created above.
  setParams(std::move(params));
}

int TlPeoplePicker::chipAreaCap(std::optional<int> available) {
  if (!available) return 200;
  // A quarter of the height within limits: 600 gives 150, 100 gives 56 and 1000 gives 200.
  return std::clamp(*available / 4, 56, 200);
}

QScrollArea* TlPeoplePicker::chipArea() const { return chipArea_; }

TlPersonChip* TlPeoplePicker::chip(const QString& id) const {
  // Relies on chips_ and params_.picked having the same order and length. That does not hold in
  // setParams() between the swap of params_ and the end of the chip loop in rebuildChips().
  for (size_t i = 0; i < chips_.size(); ++i) {
    if (params_.picked[i].id == id) return chips_[i];
  }
  return nullptr;
}

QWidget* TlPeoplePicker::listContent() const { return slot_->content(); }

QWidget* TlPeoplePicker::listSlot() const { return slot_; }

QWidget* TlPeoplePicker::searchSection() const { return searchSection_; }

void TlPeoplePicker::setParams(TlPeoplePickerParams params) {
  // False on the first call, from the constructor, when the slot is still empty.
  const bool rebuild = bool(slot_->content());
  // Taken before the rebuild, because hiding a focused widget moves the focus elsewhere.
  QPointer<QWidget> focused = QApplication::focusWidget();
  const bool hadFocus = inside(this, focused);
  // The old value is kept for the rebuild steps, which compare against it to decide what can stay.
  TlPeoplePickerParams before = std::move(params_);
  params_ = std::move(params);

  rebuildChips(before.picked);
  rebuildSearch();
  rebuildList(before);
  rebuildFooter(before.footerButtons);
  layoutNow(layout_);

  // A piece that kept its widget keeps the focus; else the search field takes it.
  if (hadFocus && !inside(this, QApplication::focusWidget())) {
    // Retired pieces are hidden by now, so this test tells them from those still in use.
    if (focused && focused->isVisibleTo(this)) {
      focused->setFocus(Qt::OtherFocusReason);
    } else {
      search_->editor()->setFocus(Qt::OtherFocusReason);
    }
  }
  // More people picked: show the newest chip once this frame is laid out.
  if (rebuild && params_.picked.size() > before.picked.size()) {
    // Going from two picked people to three scrolls; going from three to two does not. With `this`
    // as the context, the call is dropped if the picker is deleted first.
    QTimer::singleShot(0, this, &TlPeoplePicker::scrollChipsToEnd);
  }
}

void TlPeoplePicker::rebuildChips(const std::vector<TlPickerPerson>& before) {
  QWidget* focused = QApplication::focusWidget();
  int focusedIndex = -1;
  for (size_t i = 0; i < chips_.size(); ++i) {
    if (chips_[i] == focused) focusedIndex = int(i);
  }
  // The old chips match the old picked people, so the index is looked up in `before`; params_
  // already holds the new ones.
  const QString focusedId = focusedIndex >= 0 ? before[size_t(focusedIndex)].id : QString();
  for (TlPersonChip* old : chips_) retire(old);
  chips_.clear();
  for (const TlPickerPerson& person : params_.picked) {
    std::function<void()> onRemove;
    // The person is captured by value, since params_ may be replaced while the chip's handler
    // runs.
    if (params_.onRemove) onRemove = [this, person] { remove(person); };
    auto* chip = new TlPersonChip(person.name, std::move(onRemove), !params_.dense);
    chip->setKey(QStringLiteral("peoplePicker.chip.") + person.id);
    chips_.push_back(chip);
  }
  chipArea_->setChips(chips_, params_.dense);
  chipArea_->setVisible(!chips_.empty());
  if (focusedIndex < 0) return;
  // The focused chip stays focused; a removed one hands the focus to its neighbour.
  TlPersonChip* next = chip(focusedId);
  // With A, B and C picked, removing a focused B leaves index 1, now C. Removing a focused C gives
  // min(2, 1) = 1, which is B.
  if (!next && !chips_.empty()) next = chips_[std::min(size_t(focusedIndex), chips_.size() - 1)];
  if (next && next->focusPolicy() != Qt::NoFocus) {
    next->setFocus(Qt::OtherFocusReason);
  } else {
    search_->editor()->setFocus(Qt::OtherFocusReason);
  }
}

void TlPeoplePicker::rebuildSearch() {
  // The inset is smaller when chips stand above the field in the roomy layout; a dense picker or
  // one without chips uses 12.
  searchSection_->setTop(!params_.picked.empty() && !params_.dense ? 6 : 12);
  // Without a query callback typing would have no effect, so the field is disabled.
  search_->setFieldEnabled(bool(params_.onQueryChanged));
}

void TlPeoplePicker::rebuildList(const TlPeoplePickerParams& before) {
  if (params_.view == TlPeoplePickerView::list) {
    // The list widget is kept while the view stays the same, so new parameters only replace its
    // entries.
    if (!list_) {
      retire(state_);
      list_ = new TlPeoplePickerList;
      // The way back up; eventFilter() handles the way down from the search field.
      list_->setOnLeaveTop([this] { search_->editor()->setFocus(Qt::OtherFocusReason); });
      slot_->setContent(list_);
    }
    std::vector<TlPeoplePickerList::Entry> entries;
    entries.reserve(params_.people.size());
    for (const TlPickerPerson& person : params_.people) {
      TlPersonRowConfig row;
      row.name = person.name;
      row.online = person.online;
      row.nameHighlights = person.nameHighlights;
      row.density = TlPersonRowDensity::regular;
      // Existing members look selected but are disabled and get no tap handler, whether or not
      // they are among the picked.
      if (person.alreadyMember) {
        row.subtitle = AppLocalizations::ofOrEnglish(this).kit().pickerAlreadyInGroup();
        row.selected = true;
        row.enabled = false;
      } else {
        row.subtitle = person.subtitle.value_or(QString());
        row.subtitleHighlights = person.subtitleHighlights;
        // Matched by id, so a person whose name or subtitle changed still counts as picked.
        row.selected = std::any_of(params_.picked.begin(), params_.picked.end(),
                                   [&](const TlPickerPerson& picked) { return picked.id == person.id; });
        row.enabled = true;
        if (params_.onToggle) row.onTap = [this, person] { toggle(person); };
      }
      entries.push_back({person.id, std::move(row)});
    }
    list_->setEntries(std::move(entries));
    list_->setRefreshing(params_.refreshing);
    return;
  }

  if (list_) {
    retire(list_);
    // Cleared so that eventFilter() ignores the retired list and a later list view creates a new
    // one.
    list_ = nullptr;
  }
  // An unchanged panel stays, and with it the focus on its button. For the retry callback its
  // presence is enough to compare, because the button reads the current one when pressed.
  const bool same = state_ && before.view == params_.view && before.query == params_.query &&
                    bool(before.onRetry) == bool(params_.onRetry);
  if (same) return;
  retire(state_);
  QWidget* content = nullptr;
  const KitTexts& words = AppLocalizations::ofOrEnglish(this).kit();
  const auto panel = [](QString key, TlPeopleSearchState::Config config) {
    auto* state = new TlPeopleSearchState(std::move(config));
    state->setObjectName(key);
    return state;
  };
  // Returns an empty function when there is nothing to retry. Otherwise the handler looks up
  // params_.onRetry at the time of the press and runs a copy, since retrying may rebuild the
  // picker.
  const auto retry = [this]() -> std::function<void()> {
    if (!params_.onRetry) return nullptr;
    return [this] {
      auto again = params_.onRetry;
      if (again) again();
    };
  };
  switch (params_.view) {
    case TlPeoplePickerView::list:
      // This view has already returned above.
      break;
    case TlPeoplePickerView::loading: {
      auto* skeleton = new TlPeopleSkeleton(TlPersonRowDensity::regular);
      skeleton->setKey(QStringLiteral("peoplePicker.loading"));
      content = skeleton;
      break;
    }
    case TlPeoplePickerView::noResults:
      content = panel(QStringLiteral("peoplePicker.noResults"),
                      {.icon = tlIcon("user-search"),
                       .title = AppLocalizations::ofOrEnglish(this).newChatNoResultsTitle(params_.query),
                       .body = words.pickerNoResultsBody()});
      break;
    case TlPeoplePickerView::offline:
      content = panel(QStringLiteral("peoplePicker.offline"),
                      {.icon = tlIcon("wifi-off"),
                       .title = words.pickerOfflineTitle(),
                       .body = words.pickerOfflineBody(),
                       .actionLabel = words.tryAgain(),
                       .actionKey = QStringLiteral("peoplePicker.retry"),
                       .onAction = retry()});
      break;
    case TlPeoplePickerView::failed:
      content =
          panel(QStringLiteral("peoplePicker.failed"), {.icon = tlIcon("alert-triangle"),
                                                        .title = words.pickerFailedTitle(),
                                                        .body = words.pickerFailedBody(),
                                                        .actionLabel = words.tryAgain(),
                                                        .actionKey = QStringLiteral("peoplePicker.retry"),
                                                        .onAction = retry()});
      break;
  }
  state_ = content;
  slot_->setContent(content);
}

// Footer buttons are created by the caller and can be passed again, so they have to outlive the
// footer that shows them. The footer itself is built anew on each call.
void TlPeoplePicker::rebuildFooter(const std::vector<QWidget*>& before) {
  TlPeoplePickerFooter* old = footer_;
  footer_ = nullptr;
  const auto& buttons = params_.footerButtons;
  if (params_.showFooter) {
    footer_ = new TlPeoplePickerFooter(int(params_.picked.size()), buttons, params_.dense, false, layout_);
    // A button may still be hidden from a time without a footer.
    for (QWidget* button : buttons) button->show();
    footer_->show();
  } else {
    // Kept, hidden, while they are passed without a footer.
    for (QWidget* button : buttons) {
      button->hide();
      // Moved to the picker, because a button left in the old footer would be deleted along with
      // it.
      button->setParent(this);
    }
  }
  // Buttons no longer passed go (those of the old footer would go with it anyway).
  for (QWidget* button : before) {
    if (std::find(buttons.begin(), buttons.end(), button) == buttons.end()) retire(button);
  }
  // Last, after the buttons still in use have been handed on.
  retire(old);
}

void TlPeoplePicker::toggle(const TlPickerPerson& person) {
  // The callback may rebuild the picker; run a copy.
  auto onToggle = params_.onToggle;
  if (onToggle) onToggle(person);
}

void TlPeoplePicker::remove(const TlPickerPerson& person) {
  // Copied for the same reason as in toggle().
  auto onRemove = params_.onRemove;
  if (onRemove) onRemove(person);
}

void TlPeoplePicker::scrollChipsToEnd() {
  // Runs from a timer, so the picker or the chip area may have been hidden in the meantime.
  if (!isVisible() || chipArea_->isHidden()) return;
  // The outer layout gives the chip area its size, then the area lays out its own page. Only after
  // both is the scroll bar's maximum right.
  layoutNow(layout_);
  if (chipArea_->width() <= 0) return;
  layoutNow(chipArea_);
  QScrollBar* bar = chipArea_->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void TlPeoplePicker::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scroll_->setGeometry(rect());
  // The cap is set before the layout runs, so the new heights take it into account: a picker 480
  // px high allows 120 px of chips.
  chipArea_->setCap(chipAreaCap(height()));
  layout_->setAvailableHeight(height());
  layoutNow(layout_);
}

void TlPeoplePicker::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Autofocus applies to the first show; showing the picker again leaves the focus alone.
  if (shownOnce_) return;
  shownOnce_ = true;
  if (params_.autofocus && params_.onQueryChanged) search_->editor()->setFocus(Qt::OtherFocusReason);
}

bool TlPeoplePicker::eventFilter(QObject* watched, QEvent* event) {
  // Down is swallowed only if a row took the focus. With no list, or none of its rows able to take
  // it, the key goes on to the editor.
  if (watched == search_->editor() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && list_ && list_->focusFirstRow()) {
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

QSize TlPeoplePicker::sizeHint() const { return {360, layout_->heightForWidth(360)}; }

QSize TlPeoplePicker::minimumSizeHint() const { return {0, 0}; }

}  // namespace talvio
