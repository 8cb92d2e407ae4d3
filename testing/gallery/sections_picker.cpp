// The people picker in its states.
#include "gallery.h"

#include "core/widgets/tl_button.h"
#include "core/widgets/tl_people_picker.h"

namespace talvio::gallery {

namespace {

// The highlight pairs are start and end offsets, the end not included. They are written by hand
// for the query "da": {2, 4} in "Sodara Keo" covers "da", and {6, 8} in "Kosal Daravuth" covers
// "Da". Nothing here computes them, so a change to a name, a subtitle or the query needs new
// offsets.
std::vector<TlPickerPerson> samplePeople() {
  return {
      {.id = QStringLiteral("1"),
       .name = QStringLiteral("Dara Sok"),
       .subtitle = QStringLiteral("Head of design"),
       .online = true,
       .nameHighlights = {{0, 2}}},
      {.id = QStringLiteral("2"),
       .name = QStringLiteral("Dalin Chea"),
       .subtitle = QStringLiteral("+855 12 345 678"),
       .nameHighlights = {{0, 2}}},
      {.id = QStringLiteral("3"),
       .name = QStringLiteral("Sodara Keo"),
       .subtitle = QStringLiteral("Field engineer"),
       .alreadyMember = true,
       .nameHighlights = {{2, 4}}},
      {.id = QStringLiteral("4"),
       .name = QStringLiteral("Vanda Lim"),
       .subtitle = QStringLiteral("Daily operations"),
       .subtitleHighlights = {{0, 2}}},
      {.id = QStringLiteral("5"), .name = QStringLiteral("Kosal Daravuth"), .nameHighlights = {{6, 8}}},
  };
}

// Every picker but the disabled one takes edits of its search field.
QWidget* picker(TlPeoplePickerParams params, int height = 460, bool disabled = false) {
  // The parameters came in by value, so this sets the handler on the copy alone. It also replaces
  // any handler the caller had put there. With `disabled` true the member keeps what the caller
  // passed.
  if (!disabled) params.onQueryChanged = [](const QString&) {};
  auto* widget = new TlPeoplePicker(std::move(params));
  widget->setFixedSize(360, height);
  return widget;
}

QWidget* buildPicker() {
  auto* sheet = new Sheet(QStringLiteral("People picker"));
  const auto people = samplePeople();
  // One empty callback serves both onToggle and onRemove, which take the same argument. Clicks
  // therefore change nothing, and each sample keeps the state it was built with.
  const auto toggle = [](const TlPickerPerson&) {};
  // Two picks are also in the result list, while id 9 is not, so the samples cover a picked person
  // whom the current results do not contain.
  const std::vector<TlPickerPerson> picked{
      people[0], people[1], {.id = QStringLiteral("9"), .name = QStringLiteral("Chanthou Meas")}};

  sheet->addRow(
      QStringLiteral("list"),
      {{QStringLiteral("loading"), picker({.view = TlPeoplePickerView::loading})},
       {QStringLiteral("results"), picker({.people = people, .onToggle = toggle, .query = QStringLiteral("da")})},
       {QStringLiteral("refreshing"),
        picker({.people = people, .onToggle = toggle, .refreshing = true, .query = QStringLiteral("da")})},
       {QStringLiteral("none found"),
        picker({.view = TlPeoplePickerView::noResults, .query = QStringLiteral("zz\"top")})}});

  // Each footer gets a button of its own, because a widget can have only one parent. The disabled
  // sample passes a null button callback and no picker callbacks, and has to spell out the default
  // height of 460 to reach the third argument.
  sheet->addRow(
      QStringLiteral("selection"),
      {{QStringLiteral("picked, footer"), picker({.people = people,
                                                  .picked = picked,
                                                  .onToggle = toggle,
                                                  .onRemove = toggle,
                                                  .footerButtons = {new TlButton(QStringLiteral("Next"), [] {})},
                                                  .showFooter = true,
                                                  .query = QStringLiteral("da")})},
       {QStringLiteral("dense"),
        picker({.people = people,
                .picked = picked,
                .onToggle = toggle,
                .onRemove = toggle,
                .footerButtons = {new TlButton(
                    QStringLiteral("Add"), [] {}, TlButtonVariant::primary, TlButtonSize::desktop)},
                .showFooter = true,
                .dense = true})},
       {QStringLiteral("offline"),
        picker({.picked = picked, .onRemove = toggle, .view = TlPeoplePickerView::offline, .onRetry = [] {}})},
       {QStringLiteral("disabled (no callbacks)"),
        picker({.people = people,
                .picked = picked,
                .footerButtons = {new TlButton(QStringLiteral("Next"), nullptr)},
                .showFooter = true},
               460, true)},
       {QStringLiteral("failed, short"), picker({.view = TlPeoplePickerView::failed, .onRetry = [] {}}, 260)}});
  return sheet;
}

// Initialising this constant is what registers the section, so no other code has to call
// buildPicker by name. The anonymous namespace keeps the name `registered` apart from the same
// name in the other section files.
const bool registered = addSection({QStringLiteral("people_picker"), &buildPicker});

}  // namespace

}  // namespace talvio::gallery
