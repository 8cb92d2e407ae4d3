/*
 * Shows a searchable list of people and opens a direct chat with the person tapped. Typed text
 * goes to the people search notifier; the resulting state comes back through a listener into
 * state_, and render() turns it into a status panel or the list of rows. Presence updates, the
 * error banner and the busy row go through render() as well. A tap runs open(), which marks the
 * row busy and starts the coroutine openChat(); its outcome ends in the onChatOpened callback or
 * in the banner.
 */
#include "features/chats/presentation/new_chat/new_chat_view.h"

#include "core/theme/talvio_icons.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/message_text.h"
#include "core/network/backend_capabilities.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_banner.h"
#include "core/widgets/tl_people_list_header.h"
#include "core/widgets/tl_people_search_state.h"
#include "core/widgets/tl_people_skeleton.h"
#include "core/widgets/tl_spinner.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_text_field.h"
#include "features/chats/application/conversation_actions.h"
#include "features/people/application/people_selection.h"
#include "features/people/presentation/people_rows_list.h"
#include "features/people/presentation/people_surface.h"
#include "features/people/presentation/person_search_match.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvio {

NewChatView::NewChatView(ProviderContainer& container, Params params, QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);

  auto* searchBox = new QWidget(this);
  auto* searchRow = new QVBoxLayout(searchBox);
  searchRow->setContentsMargins(16, 12, 16, 12);
  search_ = new TlTextField(searchBox);
  search_->setSearch(true);
  search_->setSemanticsLabel(texts.newChatSearchLabel());
  search_->setHint(texts.newChatSearchHint());
  search_->setSize(TlTextFieldSize::medium);
  search_->setAutofocus(params_.compact);
  search_->setKey(QStringLiteral("newChat.search"));
  // The field does not filter anything itself: it hands the query to the notifier, and the rows
  // change when the listener below receives the next state.
  search_->setOnChanged(
      [this](const QString& text) { container_.read(peopleSearchProvider(scope).notifier())->setQuery(text); });
  searchRow->addWidget(search_);
  column_->addWidget(searchBox);
  // The search box and this divider hold layout positions 0 and 1; render() counts on that when it
  // inserts the banner at 2.
  column_->addWidget(PeopleSurface::divider(this));

  // Set before the listeners are added, because a render() they cause asks showsTypeHint(), which
  // reads this flag.
  listAllPeople_ = container_.read(backendCapabilitiesProvider).listAllPeople;
  lifetime_ += container_.listen(
      peopleSearchProvider(scope),
      [this](const PeopleSearchState& state) {
        state_ = state;
        render();
      },
      true);
  lifetime_ += container_.listen(
      searchPresenceProvider(scope),
      [this](const AsyncValue<PresenceMap>& presence) {
        // Presence without a value, as while loading, keeps the last map, so the online marks do
        // not flicker away.
        if (const PresenceMap* map = presence.valueOrNull()) {
          presence_ = *map;
          render();
        }
      },
      true);
}

NewChatView::~NewChatView() = default;

// The new density reaches the rows through render(). The search field's autofocus is settled in
// the constructor and does not follow a later change.
void NewChatView::setCompact(bool compact) {
  if (params_.compact == compact) return;
  params_.compact = compact;
  render();
}

// Example for a backend that does not list everybody: the query "a" has length 1 and gives the
// hint, "an" has length 2 and does not. Before the first state there is no hint.
bool NewChatView::showsTypeHint() const {
  if (listAllPeople_ || !state_) return false;
  return messageTextLength(state_->query) < 2;
}

void NewChatView::render() {
  // A presence update that comes before the first search state has nothing to draw yet.
  if (!state_) return;
  // Rows may be what called us (a tap): old widgets go once the event is done.
  auto retire = [this](QWidget* widget) {
    if (!widget) return;
    // Out of the layout and hidden at once, so the old widget takes no room beside its replacement
    // while it waits for deletion.
    column_->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
  };
  // The banner is made anew on each render. Two renders before the deletion may retire the same
  // one twice; Qt still deletes it once, and the QPointer then turns null.
  retire(banner_);
  if (error_) {
    banner_ = new TlBanner(TlBannerTone::danger, *error_, std::nullopt, {}, false, this);
    banner_->setObjectName(QStringLiteral("newChat.error"));
    column_->insertWidget(2, banner_);
  }
  // The list stays while it is what shows: presence or a new page updates its
  // rows and keeps the scroll position.
  if (auto* view = qobject_cast<PeopleRowsList*>(body_.data()); view && showsList()) {
    fillList(view, *state_);
    return;
  }
  retire(body_);
  body_ = body();
  column_->addWidget(body_, 1);
}

// Mirrors the branches of body() and has to change together with them; otherwise render() would
// refresh a list where a panel belongs. Empty results count as a list for the query "" and while
// the type hint shows, but not for a longer query such as "zzz".
bool NewChatView::showsList() const {
  if (!state_) return false;
  const PeopleSearchState& state = *state_;
  if (state.kind == PeopleSearchState::Kind::loading && !state.shown) return false;
  if (state.kind == PeopleSearchState::Kind::offline || state.kind == PeopleSearchState::Kind::failed) return false;
  return !(state.kind == PeopleSearchState::Kind::results && state.results.isEmpty() && !state.query.isEmpty() &&
           !showsTypeHint());
}

// Made without a parent: body() puts the row in a layout, which adopts it, and fillList() hands it
// out through a row factory. Both check that onNewGroup is set first.
QWidget* NewChatView::newGroupRow() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  auto* row = new TlTapTarget;
  row->setObjectName(QStringLiteral("newChat.newGroup"));
  row->setAccessibleName(texts.newChatNewGroup());
  row->setMinimumHeight(TlPersonRow::minimumHeight(TlPersonRowDensity::regular));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(16, 8, 16, 8);
  line->setSpacing(12);
  auto* badge = new PeopleSurface(ColorRole::brand100, PeopleSurface::Rule::none, 20, row);
  badge->setFixedSize(40, 40);
  line->addWidget(badge);
  line->addWidget(new TlText(texts.newChatNewGroup(), TalvioTypography::strongBody(), ColorRole::ink, row), 1);
  row->setOnTap(params_.onNewGroup);
  return row;
}

// Needs state_ to be set, which render() checks before it calls this. Each call builds a new
// widget, and the caller owns the decision to retire the old one.
QWidget* NewChatView::body() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const PeopleSearchState& state = *state_;
  const bool newGroup = bool(params_.onNewGroup) && state.query.isEmpty();
  const TlPersonRowDensity density = params_.compact ? TlPersonRowDensity::dense : TlPersonRowDensity::regular;

  // Puts the New group row above a status panel, so a group can be started while people are
  // loading or could not be loaded. The panel moves into the box, so retiring body_ takes both
  // away together. The list does not come through here, as fillList() adds the row itself.
  auto panelWith = [&](QWidget* panel) -> QWidget* {
    if (!newGroup) return panel;
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(newGroupRow());
    panel->setParent(box);
    column->addWidget(panel, 1);
    return box;
  };
  auto retry = [this] { container_.read(peopleSearchProvider(scope).notifier())->retry(); };

  // Loading with shown set falls through to the list, which fillList() then marks as refreshing.
  if (state.kind == PeopleSearchState::Kind::loading && !state.shown) {
    auto* skeleton = new TlPeopleSkeleton(density, this);
    skeleton->setKey(QStringLiteral("newChat.loading"));
    return panelWith(skeleton);
  }
  if (state.kind == PeopleSearchState::Kind::offline || state.kind == PeopleSearchState::Kind::failed) {
    const bool offline = state.kind == PeopleSearchState::Kind::offline;
    auto* panel =
        new TlPeopleSearchState({.icon = offline ? tlIcon("wifi-off") : tlIcon("alert-circle"),
                                 .title = offline ? texts.newChatOfflineTitle() : texts.newChatFailedTitle(),
                                 .body = offline ? texts.newChatOfflineBody() : texts.newChatFailedBody(),
                                 .actionLabel = texts.peopleTryAgain(),
                                 .actionKey = QStringLiteral("newChat.retry"),
                                 .onAction = retry},
                                this);
    panel->setObjectName(offline ? QStringLiteral("newChat.offline") : QStringLiteral("newChat.failed"));
    return panelWith(panel);
  }
  // This panel needs a non-empty query, and the New group row an empty one, so the two cannot meet
  // and panelWith() is not used.
  if (state.kind == PeopleSearchState::Kind::results && state.results.isEmpty() && !state.query.isEmpty() &&
      !showsTypeHint()) {
    auto* panel = new TlPeopleSearchState({.icon = tlIcon("search"),
                                           .title = texts.newChatNoResultsTitle(state.query),
                                           .body = texts.newChatNoResultsBody()},
                                          this);
    panel->setObjectName(QStringLiteral("newChat.noResults"));
    return panel;
  }
  return list(state);
}

QWidget* NewChatView::list(const PeopleSearchState& state) {
  auto* view = new PeopleRowsList(this);
  view->setObjectName(QStringLiteral("newChat.list"));
  fillList(view, state);
  return view;
}

// Serves a new list and the one already on screen alike. The order is fixed: type hint, New group,
// header, then the people.
void NewChatView::fillList(PeopleRowsList* view, const PeopleSearchState& state) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const QList<Person> people = state.people();
  const TlPersonRowDensity density = params_.compact ? TlPersonRowDensity::dense : TlPersonRowDensity::regular;

  std::vector<PeopleRowsList::RowFactory> fixed;
  if (showsTypeHint()) {
    fixed.push_back([this] {
      // Looked up again because the factory captures just the view, not the reference of the
      // enclosing method.
      const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
      auto* hint = new PeopleSurface(std::nullopt);
      hint->setObjectName(QStringLiteral("newChat.typeToFindHint"));
      hint->setLiveRegion(true);
      auto* line = new QVBoxLayout(hint);
      line->setContentsMargins(16, 8, 16, 8);
      line->addWidget(new TlText(texts.newChatTypeToFind(), TalvioTypography::small(), ColorRole::inkMuted, hint));
      return static_cast<QWidget*>(hint);
    });
  }
  if (params_.onNewGroup && state.query.isEmpty()) fixed.push_back([this] { return newGroupRow(); });
  std::optional<QString> header;
  // A query gives a count, even 0 while the hint shows; no query gives the "People" header, or
  // none at all when compact.
  if (!state.query.isEmpty()) {
    header = texts.newChatResultCount(int(people.size()));
  } else if (!params_.compact) {
    header = texts.newChatPeopleHeader();
  }
  // The title is copied into the factory, since header ends with this method.
  if (header) fixed.push_back([title = *header] { return static_cast<QWidget*>(new TlPeopleListHeader(title)); });

  std::vector<TlPersonRowConfig> rows;
  QStringList ids;
  for (const Person& person : people) {
    const PersonSearchMatch match = PersonSearchMatch::of(person, state.query, texts);
    TlPersonRowConfig row;
    row.name = displayPersonName(person.name, texts);
    row.subtitle = match.subtitle;
    row.nameHighlights = match.nameHighlights;
    row.subtitleHighlights = match.subtitleHighlights;
    row.online = presence_.value(person.id).isOnline;
    row.density = density;
    // The handler keeps its own copy of the person; the list it comes from is local to this
    // method.
    row.onTap = lifetime_.bind([this, person] { open(person); });
    rows.push_back(std::move(row));
    // ids runs parallel to rows: the same index stands for the same person in both.
    ids.append(person.id);
  }
  // Holds one id at most, because open() refuses a second person while opening_ is set.
  QSet<QString> busy;
  if (opening_) busy.insert(*opening_);
  view->setRows(std::move(fixed), std::move(rows), ids, QStringLiteral("newChat.row."), busy);
  view->setRefreshing(state.kind == PeopleSearchState::Kind::loading);
}

// One chat is opened at a time: further taps are ignored until openChat() resets opening_.
// Rendering before the request shows the busy row and takes away an earlier error at once.
void NewChatView::open(const Person& person) {
  if (opening_) return;
  opening_ = person.id;
  error_.reset();
  render();
  spawn(openChat(person));
}

// Takes the person by value because the name is needed again after the wait, for the error text.
QCoro::Task<> NewChatView::openChat(Person person) {
  const LifetimeGuard alive = lifetime_.guard();
  const std::shared_ptr<ConversationActions> actions = container_.read(conversationActionsProvider);
  auto opening = actions->openDirectChat(person.id);
  const Result<Chat> result = co_await std::move(opening);
  // The view may have been destroyed during the wait, so none of its members are touched before
  // this check. The shared pointer above keeps the actions alive meanwhile.
  if (!alive) co_return;
  // Reset for success and failure alike, so that people can be tapped again.
  opening_.reset();
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  if (const auto* ok = result.ok()) {
    // Rendered before the callback, so the busy mark is gone when it runs; nothing of the view is
    // used afterwards.
    render();
    if (params_.onChatOpened) params_.onChatOpened(ok->value.id);
    co_return;
  }
  const AppFailure& failure = result.err()->failure;
  // These two failures concern the person, so the message names them. A revoked session sets no
  // text, and since open() cleared error_, no banner appears; other failures get the general
  // message.
  if (failure.is<AppFailureForbidden>() || failure.is<AppFailureNotFound>()) {
    error_ = texts.newChatPersonUnavailable(displayPersonName(person.name, texts));
  } else if (!failure.is<AppFailureSessionRevoked>()) {
    error_ = texts.newChatOpenFailed();
  }
  render();
}

}  // namespace talvio
