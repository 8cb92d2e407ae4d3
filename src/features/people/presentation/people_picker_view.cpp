/*
 * Connects a TlPeoplePicker to the search, selection and presence providers of one scope. Each
 * listener stores its latest value and calls rebuild(), which makes a complete new set of
 * parameters from the stored state. User actions go the other way: the picker's callbacks change
 * the providers' notifiers, and the resulting state comes back through the listeners. The view
 * itself therefore never edits the selection or the query directly.
 */
#include "features/people/presentation/people_picker_view.h"

#include "core/widgets/tl_people_picker.h"
#include "features/people/application/people_selection.h"
#include "features/people/presentation/person_search_match.h"
#include "l10n/app_localizations.h"

#include <QHash>
#include <QVBoxLayout>

namespace talvio {

PeoplePickerView::PeoplePickerView(ProviderContainer& container, Params params, QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Shown until the first search state arrives, since rebuild() does nothing before that.
  TlPeoplePickerParams initial;
  initial.view = TlPeoplePickerView::loading;
  initial.dense = params_.dense;
  initial.autofocus = params_.autofocus;
  picker_ = new TlPeoplePicker(std::move(initial), this);
  column->addWidget(picker_);

  const QString scope = params_.scope;
  lifetime_ += container_.listen(
      peopleSearchProvider(scope),
      [this](const PeopleSearchState& state) {
        search_ = state;
        rebuild();
      },
      true);
  lifetime_ += container_.listen(
      peopleSelectionProvider(scope),
      [this](const QList<Person>& chosen) {
        chosen_ = chosen;
        rebuild();
      },
      true);
  lifetime_ += container_.listen(
      searchPresenceProvider(scope),
      [this](const AsyncValue<PresenceMap>& presence) {
        // While the provider has no value, the last known map stays, so online marks do not vanish
        // in between.
        if (const PresenceMap* map = presence.valueOrNull()) presence_ = *map;
        rebuild();
      },
      true);
}

void PeoplePickerView::setLockedIds(QSet<QString> ids) {
  params_.lockedIds = std::move(ids);
  rebuild();
}

void PeoplePickerView::setDense(bool dense) {
  params_.dense = dense;
  rebuild();
}

void PeoplePickerView::rebuild() {
  // The setters may run before any search state is there. What they stored in params_ is then used
  // by the first real rebuild.
  if (!search_) return;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const PeopleSearchState& state = *search_;
  const QList<Person> listed = state.people();

  // Everybody a row or chip may stand for.
  QHash<QString, Person> known;
  for (const Person& person : listed) known.insert(person.id, person);
  // Chosen people may be missing from the current results, so they are added for the callbacks to
  // find. If somebody is in both lists, the search result is kept.
  for (const Person& person : chosen_) {
    if (!known.contains(person.id)) known.insert(person.id, person);
  }

  TlPeoplePickerParams next;
  switch (state.kind) {
    case PeopleSearchState::Kind::loading:
      // A new search keeps the earlier list on screen and marks it as refreshing; the loading view
      // appears only when there is nothing to show.
      next.view = state.shown ? TlPeoplePickerView::list : TlPeoplePickerView::loading;
      next.refreshing = state.shown.has_value();
      break;
    case PeopleSearchState::Kind::results:
      next.view = state.results.isEmpty() ? TlPeoplePickerView::noResults : TlPeoplePickerView::list;
      break;
    case PeopleSearchState::Kind::offline:
      next.view = TlPeoplePickerView::offline;
      break;
    case PeopleSearchState::Kind::failed:
      next.view = TlPeoplePickerView::failed;
      break;
  }
  for (const Person& person : listed) {
    const PersonSearchMatch match = PersonSearchMatch::of(person, state.query, texts);
    TlPickerPerson entry;
    entry.id = person.id;
    entry.name = displayPersonName(person.name, texts);
    if (!match.subtitle.isEmpty()) entry.subtitle = match.subtitle;
    // value() gives a default Presence for an unknown id, which counts as offline.
    entry.online = presence_.value(person.id).isOnline;
    entry.alreadyMember = params_.lockedIds.contains(person.id);
    entry.nameHighlights = match.nameHighlights;
    entry.subtitleHighlights = match.subtitleHighlights;
    next.people.push_back(std::move(entry));
  }
  for (const Person& person : chosen_) {
    TlPickerPerson chip;
    chip.id = person.id;
    chip.name = displayPersonName(person.name, texts);
    next.picked.push_back(std::move(chip));
  }
  const QString scope = params_.scope;
  ProviderContainer* container = &container_;
  const QSet<QString> locked = params_.lockedIds;
  // Captures copies and the container's address instead of this, so a toggle works on the people
  // and locks of the rebuild that made it. The container must outlive the callbacks.
  next.onToggle = [container, scope, known, locked](const TlPickerPerson& entry) {
    const auto person = known.constFind(entry.id);
    // Locked people stay listed as already members, but toggling them does nothing; an id that is
    // not in known is ignored as well.
    if (person == known.constEnd() || locked.contains(entry.id)) return;
    container->read(peopleSelectionProvider(scope).notifier())->toggle(*person);
  };
  // Needs only the id, so a chip can be removed even when its person is not among the results.
  next.onRemove = [container, scope](const TlPickerPerson& chip) {
    container->read(peopleSelectionProvider(scope).notifier())->remove(chip.id);
  };
  next.footerButtons = params_.actions;
  next.showFooter = params_.showFooter;
  next.query = state.query;
  next.onQueryChanged = [container, scope](const QString& text) {
    container->read(peopleSearchProvider(scope).notifier())->setQuery(text);
  };
  next.onRetry = [container, scope] { container->read(peopleSearchProvider(scope).notifier())->retry(); };
  next.dense = params_.dense;
  next.autofocus = params_.autofocus;
  // Replaces all parameters at once, so a value not set above falls back to its default instead of
  // lingering from the last rebuild.
  picker_->setParams(std::move(next));
}

}  // namespace talvio
