/*
 * Tests the people picker as a widget driven by parameters: its pieces, sizes, keyboard paths,
 * list states and colours. The selection lives outside the picker. A toggle or removal leaves
 * through a callback, Caller changes its own picked list and passes new parameters back with
 * setParams, and the test reads the rebuilt chips and rows. Rows and chips fetched before such a
 * call may be gone, so they are looked up again by id. Tests that depend on focus first wait until
 * their window is active.
 */
#include "core/theme/theme_scope.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/picker_layout.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_people_picker.h"
#include "core/widgets/tl_people_picker_footer.h"
#include "core/widgets/tl_people_picker_list.h"
#include "core/widgets/tl_person_chip.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text_field.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The focus highlight is one shared instance, so its mode would carry over from an earlier test.
// Keyboard mode is set before each test here because the keyboard test expects a visible ring on a
// focused chip.
class PeoplePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    FocusHighlight::instance().setKeyboardMode(true);
  }
};

TlPickerPerson person(const QString& id, const QString& name, std::optional<QString> subtitle = std::nullopt) {
  return {.id = id, .name = name, .subtitle = std::move(subtitle)};
}

// The id is the index as text: people(3) has the ids "0", "1" and "2". Tests use this to look up a
// row by its position. A count of zero gives an empty list.
std::vector<TlPickerPerson> people(int count) {
  std::vector<TlPickerPerson> list;
  for (int i = 0; i < count; ++i) list.push_back(person(QString::number(i), QStringLiteral("Person %1").arg(i)));
  return list;
}

// Reads the name a screen reader would announce. The interface is used unchecked, so the object
// must be one Qt can describe, such as a widget. Qt keeps ownership of the interface.
QString label(QObject* object) { return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name); }

// A piece of a fixed height.
class Block final : public QWidget {
 public:
  Block(int height, QWidget* parent) : QWidget(parent), height_(height) {}
  // The width is a mere hint, since the layout test expects blocks stretched to full width. The
  // height counts unless the block is marked as the list.
  QSize sizeHint() const override { return {100, height_}; }

 private:
  int height_;
};

// The caller of a picker: keeps the selection and rebuilds the picker on every change, as the people feature does.
struct Caller {
  std::vector<TlPickerPerson> all;
  // Kept in the order of picking, which is also the order of the chips. People missing from all
  // may stand here too; they get a chip but no row.
  std::vector<TlPickerPerson> picked;
  // Holds the field's whole text at each change, oldest first.
  std::vector<QString> queries;
  // Counts calls that arrive through onToggle. Calling toggle directly changes neither counter.
  int toggles = 0;
  int removes = 0;
  // Not owned: the picker belongs to its parent window. It is still null while params() supplies
  // the constructor's argument, but must be set before toggle runs, which uses it unchecked.
  TlPeoplePicker* picker = nullptr;

  // Describes the lists as they are now. The callbacks capture this, so the Caller must stay at
  // its address and outlive the picker. The tests declare it before the window, which is therefore
  // destroyed first and takes the picker with it.
  TlPeoplePickerParams params() {
    return {.people = all,
            .picked = picked,
            .onToggle =
                [this](const TlPickerPerson& p) {
                  ++toggles;
                  toggle(p);
                },
            .onRemove =
                [this](const TlPickerPerson& p) {
                  ++removes;
                  toggle(p);
                },
            .onQueryChanged = [this](const QString& q) { queries.push_back(q); }};
  }
  // People are matched by id alone, so a different name or subtitle still means the same person. A
  // new one goes to the end: x and y followed by b gives x, y, b.
  void toggle(const TlPickerPerson& p) {
    auto found = std::find_if(picked.begin(), picked.end(), [&](const auto& q) { return q.id == p.id; });
    if (found != picked.end()) {
      picked.erase(found);
    } else {
      picked.push_back(p);
    }
    // When a row or chip was used, this runs inside the picker's own callback, so the picker is
    // rebuilt while it is still handling that key or click.
    picker->setParams(params());
  }
};

TEST_F(PeoplePickerTest, LayoutGivesTheListWhatIsLeft) {
  // The list gets the height minus what the other pieces need, but at least 128: 300 - 150 gives
  // 150, while 250 - 150 = 100 is raised to 128. An unknown height gives the minimum.
  EXPECT_EQ(PickerLayout::listHeight(300, 150), 150);
  EXPECT_EQ(PickerLayout::listHeight(250, 150), 128);
  EXPECT_EQ(PickerLayout::listHeight(std::nullopt, 150), 128);
  // The cap is a quarter of the height, held between 56 and 200: 100 gives 25 and so 56, 400 gives
  // 100, 2000 gives 500 and so 200. An unknown height takes the upper bound.
  EXPECT_EQ(TlPeoplePicker::chipAreaCap(std::nullopt), 200);
  EXPECT_EQ(TlPeoplePicker::chipAreaCap(100), 56);
  EXPECT_EQ(TlPeoplePicker::chipAreaCap(400), 100);
  EXPECT_EQ(TlPeoplePicker::chipAreaCap(2000), 200);

  // A 60 px search section and a 90 px footer around the list, in a scroll view 300 and then 250 high.
  TlScrollView scroll;
  auto* layout = new PickerLayout;
  auto* search = new Block(60, layout);
  auto* list = new Block(10, layout);
  auto* footer = new Block(90, layout);
  // The mark makes this block the flexible one, so its own hint of 10 px stops counting.
  PickerLayout::markList(list, true);
  scroll.setPage(layout);
  scroll.resize(320, 300);
  layout->setAvailableHeight(300);
  scroll.show();
  QCoreApplication::processEvents();
  // 300 - 60 - 90 leaves 150 for the list. The footer then starts at 60 + 150 = 210, and the page
  // fits without scrolling.
  EXPECT_EQ(list->geometry(), QRect(0, 60, layout->width(), 150));
  EXPECT_EQ(footer->geometry().top(), 210);
  EXPECT_EQ(search->width(), layout->width());
  EXPECT_EQ(scroll.verticalScrollBar()->maximum(), 0);

  scroll.resize(320, 250);
  layout->setAvailableHeight(250);
  QCoreApplication::processEvents();
  // 250 - 60 - 90 would leave 100, so the minimum of 128 applies. The page is then 278 high and
  // the outer view scrolls by the missing 28.
  EXPECT_EQ(list->height(), 128);
  EXPECT_EQ(layout->height(), 60 + 128 + 90);
  EXPECT_EQ(scroll.verticalScrollBar()->maximum(), 60 + 128 + 90 - 250);
  // Unmarked, the block keeps its own height.
  PickerLayout::markList(list, false);
  // Read without processing events: changing the mark must lay the blocks out again at once.
  EXPECT_EQ(list->height(), 10);
}

TEST_F(PeoplePickerTest, PiecesKeysAndLabels) {
  // Created without a parent; the picker moves it into its footer, as the parent check below
  // confirms.
  auto* next = new TlButton(QStringLiteral("Next"), [] {});
  TlPeoplePicker picker({.people = {person("a", "Anna", "Designer"), person("b", "Ben")},
                         .picked = {person("a", "Anna")},
                         .onToggle = [](const TlPickerPerson&) {},
                         .onRemove = [](const TlPickerPerson&) {},
                         .footerButtons = {next},
                         .showFooter = true,
                         .onQueryChanged = [](const QString&) {}});
  picker.resize(360, 600);
  picker.show();
  QCoreApplication::processEvents();

  EXPECT_EQ(picker.scrollView()->objectName(), QStringLiteral("peoplePicker.scroll"));
  EXPECT_EQ(picker.searchField()->key(), QStringLiteral("peoplePicker.search"));
  EXPECT_EQ(picker.list()->objectName(), QStringLiteral("peoplePicker.list"));
  ASSERT_EQ(picker.chips().size(), 1u);
  // Chips and rows append the person's id to a fixed prefix, so a key does not depend on the
  // displayed name.
  EXPECT_EQ(picker.chips()[0]->key(), QStringLiteral("peoplePicker.chip.a"));
  EXPECT_EQ(picker.list()->row("b")->key(), QStringLiteral("peoplePicker.row.b"));
  EXPECT_EQ(picker.footer()->objectName(), QStringLiteral("peoplePicker.footer"));
  EXPECT_EQ(picker.footer()->count(), 1);
  EXPECT_EQ(next->parentWidget(), picker.footer());

  EXPECT_EQ(label(picker.chips()[0]), QStringLiteral("Remove Anna"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(picker.chips()[0])->role(), QAccessible::Button);
  EXPECT_EQ(label(picker.chipArea()), QStringLiteral("Chosen people"));
  EXPECT_EQ(label(picker.searchField()), QStringLiteral("Search people"));
  EXPECT_EQ(picker.searchField()->editor()->placeholderText(), QStringLiteral("Search"));
  EXPECT_EQ(picker.searchField()->fieldRect().height(), 44);

  // Chips, search, list and footer fill the picker top to bottom.
  const QRect chips = picker.chipArea()->geometry();
  const QRect search = picker.searchSection()->geometry();
  const QRect list = picker.listSlot()->geometry();
  const QRect footer = picker.footer()->geometry();
  EXPECT_EQ(chips.top(), 0);
  EXPECT_EQ(chips.height(), 6 + 44);  // top inset and one chip with its touch padding
  // QRect::bottom() is top + height - 1, the last row inside the rectangle, hence the + 1 wherever
  // one piece must start right below another.
  EXPECT_EQ(search.top(), chips.bottom() + 1);
  EXPECT_EQ(picker.searchField()->geometry().top(), 6);
  EXPECT_EQ(list.top(), search.bottom() + 1);
  EXPECT_EQ(footer.top(), list.bottom() + 1);
  EXPECT_EQ(footer.bottom() + 1, 600);
  EXPECT_EQ(picker.chips()[0]->pillRect().height(), 32);

  // Nobody picked, or dense: no chip area and 12 px above the field.
  auto params = picker.params();
  params.picked.clear();
  // The button list is emptied along with the footer, because a button that is still passed is
  // kept even while no footer shows.
  params.footerButtons = {};
  params.showFooter = false;
  picker.setParams(params);
  EXPECT_TRUE(picker.chipArea()->isHidden());
  EXPECT_EQ(picker.searchSection()->geometry().top(), 0);
  EXPECT_EQ(picker.searchField()->geometry().top(), 12);
  EXPECT_EQ(picker.footer(), nullptr);
  EXPECT_EQ(picker.listSlot()->geometry().bottom() + 1, 600);
  params.picked = {person("a", "Anna")};
  params.dense = true;
  picker.setParams(params);
  // Dense keeps the 12 px although somebody is picked again. The chip shrinks to its 32 px pill
  // because the touch padding is dropped.
  EXPECT_EQ(picker.searchField()->geometry().top(), 12);
  EXPECT_EQ(picker.chips()[0]->height(), 32);
  EXPECT_FALSE(picker.chips()[0]->touchPadding());
}

TEST_F(PeoplePickerTest, FooterButtonsAreKeptWhilePassed) {
  // A QPointer turns null when its object is destroyed, so it tells a kept button from a deleted
  // one without touching freed memory.
  QPointer<TlButton> next = new TlButton(QStringLiteral("Next"), [] {});
  TlPeoplePicker picker({.footerButtons = {next}, .showFooter = true});
  picker.resize(360, 500);
  picker.show();
  auto params = picker.params();
  // The button stays in footerButtons, so it must survive although there is no footer for it to
  // sit in.
  params.showFooter = false;
  picker.setParams(params);
  // Objects released with deleteLater are destroyed when this event is delivered, and
  // processEvents alone does not deliver it. Flushing it here makes a pending deletion visible to
  // the checks that follow.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(picker.footer(), nullptr);
  ASSERT_FALSE(next.isNull());
  EXPECT_FALSE(next->isVisible());
  params.showFooter = true;
  picker.setParams(params);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(next.isNull());
  EXPECT_EQ(next->parentWidget(), picker.footer());
  EXPECT_TRUE(next->isVisible());
  // Dropping the button from the list ends its life: the picker deletes a button it was given once
  // that button is no longer passed.
  params.footerButtons = {};
  picker.setParams(params);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(next.isNull());
}

TEST_F(PeoplePickerTest, RowsFollowSelectionAndMembership) {
  std::vector<TlPickerPerson> toggled;
  auto member = person("m", "Mara", "Mason");
  // Membership alone makes the row look chosen and locked; "m" is not in picked.
  member.alreadyMember = true;
  // The range refers to the person's own subtitle, "Mason". The row replaces that text, so the
  // range must go too, or it would mark letters of another string.
  member.subtitleHighlights = {{0, 2}};
  TlPeoplePicker picker({.people = {person("a", "Anna", "Designer"), person("b", "Ben"), member},
                         .picked = {person("b", "Ben")},
                         .onToggle = [&](const TlPickerPerson& p) { toggled.push_back(p); }});
  picker.resize(360, 500);
  picker.show();
  QCoreApplication::processEvents();
  TlPeoplePickerList* list = picker.list();
  ASSERT_EQ(list->rows().size(), 3u);
  EXPECT_EQ(list->row("a")->config().subtitle, QStringLiteral("Designer"));
  EXPECT_EQ(list->row("a")->config().selected, false);
  EXPECT_EQ(list->row("b")->config().selected, true);
  EXPECT_EQ(list->row("a")->config().density, TlPersonRowDensity::regular);
  const auto& mara = list->row("m")->config();
  EXPECT_EQ(mara.subtitle, QStringLiteral("Already in the group"));
  EXPECT_TRUE(mara.subtitleHighlights.empty());
  EXPECT_EQ(mara.selected, true);
  EXPECT_FALSE(mara.enabled);

  QTest::mouseClick(list->row("m"), Qt::LeftButton, {}, QPoint(100, 30));
  EXPECT_TRUE(toggled.empty());
  QTest::mouseClick(list->row("a"), Qt::LeftButton, {}, QPoint(100, 30));
  ASSERT_EQ(toggled.size(), 1u);
  // The callback gets the person as listed, subtitle included, not just the id.
  EXPECT_EQ(toggled[0], person("a", "Anna", "Designer"));
}

TEST_F(PeoplePickerTest, KeyboardSearchRowsAndChips) {
  Caller caller;
  auto member = person("m", "Mara");
  member.alreadyMember = true;
  caller.all = {person("a", "Anna"), member, person("b", "Ben"), person("c", "Chea")};
  // Neither of them is in the list, so these two chips come from picked alone.
  caller.picked = {person("x", "Xu"), person("y", "Yara")};
  QWidget window;
  caller.picker = new TlPeoplePicker(caller.params(), &window);
  TlPeoplePicker& picker = *caller.picker;
  picker.resize(360, 600);
  window.show();
  window.activateWindow();
  // Focus is given to widgets of the active window, so focusWidget() could not be relied on before
  // this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QLineEdit* editor = picker.searchField()->editor();
  editor->setFocus();

  QTest::keyClicks(editor, QStringLiteral("an"));
  EXPECT_EQ(caller.queries, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("an")}));

  // Down enters the list; the member row cannot take focus and is skipped.
  QTest::keyClick(editor, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), picker.list()->row("a"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), picker.list()->row("b"));
  // Space goes through onToggle to Caller and back into setParams, so the rebuild is finished when
  // this call returns. Picked is now x, y, b.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(caller.toggles, 1);
  // The rebuild kept the focus on Ben's new row, now checked, and added his chip.
  EXPECT_EQ(QApplication::focusWidget(), picker.list()->row("b"));
  EXPECT_EQ(picker.list()->row("b")->config().selected, true);
  ASSERT_EQ(picker.chips().size(), 3u);
  // Up skips Mara just as Down did, going from Ben to Anna, and from the first row it returns to
  // the search field.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_EQ(QApplication::focusWidget(), editor);

  // A chip removes its person with Enter; the focus goes to the chip that takes its place.
  picker.chip("x")->setFocus();
  // Picked goes from x, y, b to y, b, so y moves into the place of x; removing y does the same for
  // b. After the last chip no neighbour is left and the focus falls back to the search field.
  QTest::keyClick(picker.chip("x"), Qt::Key_Return);
  EXPECT_EQ(caller.removes, 1);
  ASSERT_EQ(picker.chips().size(), 2u);
  EXPECT_EQ(QApplication::focusWidget(), picker.chip("y"));
  EXPECT_TRUE(picker.chip("y")->pillRing()->isShown());
  QTest::keyClick(picker.chip("y"), Qt::Key_Delete);
  EXPECT_EQ(QApplication::focusWidget(), picker.chip("b"));
  QTest::keyClick(picker.chip("b"), Qt::Key_Space);
  EXPECT_TRUE(picker.chipArea()->isHidden());
  EXPECT_EQ(QApplication::focusWidget(), editor);
  // Enter, Delete and Space removed one person each, all through onRemove.
  EXPECT_EQ(caller.removes, 3);
  EXPECT_EQ(editor->text(), QStringLiteral("an"));  // rebuilds keep the typed text
}

TEST_F(PeoplePickerTest, MissingCallbacksDisable) {
  // With no onRemove the chip, with no onToggle the row and with no onQueryChanged the field
  // refuse input, instead of accepting it without effect.
  TlPeoplePicker picker({.people = {person("a", "Anna")}, .picked = {person("a", "Anna")}});
  picker.resize(360, 500);
  picker.show();
  QCoreApplication::processEvents();
  TlPersonChip* chip = picker.chips()[0];
  EXPECT_EQ(chip->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(chip->cursor().shape(), Qt::ForbiddenCursor);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(chip)->state().disabled);
  EXPECT_FALSE(picker.list()->row("a")->tappable());
  EXPECT_FALSE(picker.searchField()->editor()->isEnabled());
  // The disabled pill keeps its hue at 45 % alpha.
  const QImage image = grabTransparent(*chip);
  const QColor pill = pixelAt(image, 20, chip->pillRect().top() + 2);
  // 255 * 0.45 is 114.75, cut to 114; the margin of 2 absorbs rounding in the drawing.
  EXPECT_NEAR(pill.alpha(), int(255 * 0.45), 2);
}

TEST_F(PeoplePickerTest, ListAreaStates) {
  int retries = 0;
  // The quote inside the query must reach the no-results title unchanged, where it stands between
  // the title's own quotes.
  TlPeoplePicker picker(
      {.view = TlPeoplePickerView::loading, .query = QStringLiteral("a\"b"), .onRetry = [&] { ++retries; }});
  picker.resize(360, 500);
  picker.show();
  QCoreApplication::processEvents();
  // Outside the list view there is no list widget, so users of list() must expect null.
  EXPECT_EQ(picker.list(), nullptr);
  EXPECT_EQ(picker.listContent()->objectName(), QStringLiteral("peoplePicker.loading"));

  struct Case {
    TlPeoplePickerView view;
    const char* key;
    const char* title;
    bool button;
  };
  for (const Case& c :
       {Case{TlPeoplePickerView::noResults, "peoplePicker.noResults", "Nobody found for \"a\"b\"", false},
        Case{TlPeoplePickerView::offline, "peoplePicker.offline", "Search needs a connection", true},
        Case{TlPeoplePickerView::failed, "peoplePicker.failed", "People could not be loaded", true}}) {
    auto params = picker.params();
    params.view = c.view;
    picker.setParams(params);
    // Fetched anew on each pass, since changing the view replaces the content of the slot.
    QWidget* content = picker.listContent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->objectName(), QString::fromUtf8(c.key));
    EXPECT_TRUE(content->isVisible());
    EXPECT_EQ(content->size(), picker.listSlot()->size());
    auto* retry = content->findChild<TlButton*>(QStringLiteral("peoplePicker.retry"));
    EXPECT_EQ(retry != nullptr, c.button);
    if (retry) {
      QTest::mouseClick(retry, Qt::LeftButton);
    }
    bool titled = false;
    for (QWidget* w : content->findChildren<QWidget*>()) titled |= w->accessibleName() == QString::fromUtf8(c.title);
    EXPECT_TRUE(titled) << c.key;
  }
  // The offline and failed views were clicked once each; the no-results view has no button.
  EXPECT_EQ(retries, 2);

  // Refreshing keeps the rows and lays a 2 px bar over the list's top edge.
  auto params = picker.params();
  params.view = TlPeoplePickerView::list;
  params.people = people(3);
  params.refreshing = true;
  picker.setParams(params);
  ASSERT_NE(picker.list(), nullptr);
  EXPECT_EQ(picker.list()->rows().size(), 3u);
  ASSERT_NE(picker.list()->refreshBar(), nullptr);
  EXPECT_EQ(picker.list()->refreshBar()->geometry(), QRect(0, 0, picker.list()->width(), 2));
  params.refreshing = false;
  picker.setParams(params);
  EXPECT_EQ(picker.list()->refreshBar(), nullptr);
}

TEST_F(PeoplePickerTest, ChipAreaScrollsToTheNewestChip) {
  Caller caller;
  caller.all = people(30);
  // The ids 100 to 111 do not collide with the 0 to 29 of the list, so no row starts out ticked.
  for (int i = 0; i < 12; ++i)
    caller.picked.push_back(person(QString::number(100 + i), QStringLiteral("Colleague %1").arg(i)));
  QWidget window;
  caller.picker = new TlPeoplePicker(caller.params(), &window);
  TlPeoplePicker& picker = *caller.picker;
  picker.resize(360, 300);
  window.show();
  QCoreApplication::processEvents();
  QScrollBar* bar = picker.chipArea()->verticalScrollBar();
  EXPECT_EQ(picker.chipArea()->height(), 75);  // a quarter of 300
  ASSERT_GT(bar->maximum(), 0);
  // Chips that are there from the start do not count as new, so the area opens at its top.
  EXPECT_EQ(bar->value(), 0);

  caller.toggle(caller.all[0]);
  QCoreApplication::processEvents();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());

  bar->setValue(0);
  // The second toggle removes the person again, and a removal must leave the scroll position where
  // it was.
  caller.toggle(caller.all[0]);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), 0);
  // The list gets what the chips and the search leave.
  EXPECT_EQ(picker.listSlot()->height(), 300 - picker.chipArea()->height() - picker.searchSection()->height());
  EXPECT_EQ(picker.scrollView()->verticalScrollBar()->maximum(), 0);
}

TEST_F(PeoplePickerTest, RowsAreBuiltAsTheyComeIntoView) {
  Caller caller;
  caller.all = people(200);
  QWidget window;
  caller.picker = new TlPeoplePicker(caller.params(), &window);
  TlPeoplePicker& picker = *caller.picker;
  picker.resize(360, 500);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QCoreApplication::processEvents();
  TlPeoplePickerList* list = picker.list();
  const size_t first = list->rows().size();
  // The bounds are loose: at 64 px a row fewer than eight fit into 500 px, and some may be built
  // beyond the visible edge.
  EXPECT_GT(first, 5u);
  EXPECT_LT(first, 40u);
  EXPECT_EQ(list->row("199"), nullptr);
  // At the far end the first rows are gone and the last ones exist.
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  EXPECT_EQ(list->row("0"), nullptr);
  EXPECT_NE(list->row("199"), nullptr);
  EXPECT_LT(list->rows().size(), 40u);
  // Arrowing down past the built rows builds the next one.
  list->verticalScrollBar()->setValue(0);
  const std::vector<TlPersonRow*> built = list->rows();
  // Ids count from 0, so at the top the number of built rows is the id of the first one not built:
  // 12 rows would be "0" to "11".
  const QString next = QString::number(built.size());
  ASSERT_EQ(list->row(next), nullptr);
  built.back()->setFocus();
  QTest::keyClick(built.back(), Qt::Key_Down);
  ASSERT_NE(list->row(next), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), list->row(next));
}

TEST_F(PeoplePickerTest, ColoursInBothThemes) {
  for (const auto* theme : {&talvioLightTheme(), &talvioDarkTheme()}) {
    const auto& c = theme->colors;
    QWidget window;
    ThemeScope::install(&window, *theme);
    // Anna's id "a" is not among "0" to "2", so there is a chip to sample while no row is ticked.
    auto* picker = new TlPeoplePicker({.people = people(3),
                                       .picked = {person("a", "Anna")},
                                       .onToggle = [](const TlPickerPerson&) {},
                                       .onRemove = [](const TlPickerPerson&) {},
                                       .onQueryChanged = [](const QString&) {}},
                                      &window);
    picker->resize(360, 500);
    window.resize(360, 500);
    window.show();
    QCoreApplication::processEvents();
    const QImage image = grabImage(*picker);
    EXPECT_EQ(image.size(), QSize(360, 500));
    TlPersonChip* chip = picker->chips()[0];
    // The chip sits inside the chip area, so the point must be mapped up to the picker whose image
    // is sampled.
    const QPoint pill = chip->mapTo(picker, QPoint(8, chip->pillRect().center().y()));
    EXPECT_TRUE(sameColor(pixelAt(image, pill.x(), pill.y()), c.brand100));
    const QRect search = picker->searchSection()->geometry();
    EXPECT_TRUE(sameColor(pixelAt(image, 100, search.bottom()), c.border));
    const QRect list = picker->listSlot()->geometry();
    // Three rows of 64 px take 192, which leaves the bottom of the slot empty.
    EXPECT_TRUE(sameColor(pixelAt(image, 350, list.bottom() - 2), c.surface));  // below the rows
    EXPECT_TRUE(sameColor(pixelAt(image, 350, list.top() + 4), c.surface));     // a row at rest
  }
}

}  // namespace
}  // namespace talvio
