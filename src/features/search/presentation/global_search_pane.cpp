/*
 * Shows the global search as a strip of filter chips above a list of results. A tapped chip writes
 * the filter to globalSearchFilterProvider; chips and results both listen to it and never call
 * each other. GlobalSearchResults subscribes to the providers of the chosen filter and turns their
 * state into rows, each a key and a builder. SearchResultsFrame shows these rows in a virtual
 * list, or puts a loading pill or an empty state in its place. Builders run after the render that
 * made them, so they carry copies of their data. In the paged views, a row realised near the end
 * asks for the next page.
 */
#include "features/search/presentation/global_search_pane.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/layout_clearing.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_loading_pill.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_virtual_list.h"
#include "core/widgets/wrap_layout.h"
#include "features/chats/application/chat_list_providers.h"
#include "features/people/application/people_search.h"
#include "features/people/application/people_selection.h"
#include "features/people/application/person_profile_providers.h"
#include "features/search/application/global_search.h"
#include "l10n/app_localizations.h"
#include "l10n/search_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace talvio {

namespace {

// Listening and reading must use the same scope, or the overview would be redrawn for one search
// and show the state of another.
const QString kSearchPaneScope = QStringLiteral("globalSearch");
// Counted from the end of the key list, header and loading rows included. With 30 keys, realising
// the row at index 24 or later asks for more.
constexpr int kSearchEndReachedRows = 6;

// This is the translated text for the user; nameOf gives the untranslated one for keys, so a
// change of language does not alter them.
QString searchFilterLabel(SearchFilter filter, const SearchTexts& words) {
  switch (filter) {
    case SearchFilter::all:
      return words.filterAll();
    case SearchFilter::people:
      return words.filterPeople();
    case SearchFilter::messages:
      return words.filterMessages();
    case SearchFilter::media:
      return words.filterMedia();
    case SearchFilter::files:
      break;
  }
  return words.filterFiles();
}

// Headers reuse the words of the chips, so a section in the overview reads the same as the filter
// that opens it.
QString searchSectionHeader(MessageSearchSection section, const SearchTexts& words) {
  switch (section) {
    case MessageSearchSection::messages:
      return words.filterMessages();
    case MessageSearchSection::media:
      return words.filterMedia();
    case MessageSearchSection::files:
      break;
  }
  return words.filterFiles();
}

// A pill chip: filled in brand-600 when selected, outlined otherwise.
class SearchFilterChip final : public TlTapTarget {
 public:
  SearchFilterChip(QString label, bool selected, int minHeight, std::function<void()> onTap)
      : TlTapTarget(nullptr, FocusRingOptions{999, false, 2, true}), label_(std::move(label)), selected_(selected) {
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
    // Rounding up keeps a fractional text width from being cut, and the centred label gets 16 on
    // either side: a text of 41.3 gives 42 + 32 = 74.
    const int width = int(std::ceil(textWidth(label_, style()))) + 32;
    setFixedSize(width, minHeight);
  }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return label_; }
  QAccessible::State accessibleState() const override {
    // Starting from the base state keeps what TlTapTarget reports; the two flags add that the chip
    // can be on or off.
    QAccessible::State state = TlTapTarget::accessibleState();
    state.checkable = true;
    state.checked = selected_;
    return state;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TalvioColors c = colors();
    // A pen of width 1 is centred on its path, so the inset of half a pixel puts the outline on
    // whole pixels inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // Half the height as radius makes the ends round: a chip 44 high has a box of 43 and a radius
    // of 21.5.
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    if (selected_) {
      painter.fillPath(path, c.brand600);
    } else {
      painter.fillPath(path, c.surface);
      // The highlight goes over the fill and under the border, so the outline stays visible on
      // top.
      paintHighlight(painter, rect(), height() / 2.0);
      painter.setPen(QPen(c.border, 1));
      painter.drawPath(path);
    }
    drawTextLine(painter, box, label_, style(), selected_ ? c.onBrand : c.ink, Qt::AlignCenter);
  }

 private:
  // Shared by the width calculation and the painting. If the two used different styles, the label
  // might no longer fit the fixed size.
  static TextStyle style() { return TalvioTypography::small().withWeight(600); }
  QString label_;
  bool selected_;
};

// The holder is returned without a parent, so the caller takes over its ownership; the same goes
// for the note and retry rows below.
QWidget* searchHeaderRow(const QString& text) {
  auto* holder = new QWidget;
  auto* pad = new QVBoxLayout(holder);
  pad->setContentsMargins(16, 12, 16, 4);
  auto* label = new TlText(text, TalvioTypography::small().withWeight(600), ColorRole::inkMuted);
  label->setHeading(true);
  pad->addWidget(label);
  return holder;
}

QWidget* searchNoteRow(const QString& text, const QString& key) {
  auto* holder = new QWidget;
  auto* pad = new QVBoxLayout(holder);
  pad->setContentsMargins(16, 8, 16, 8);
  auto* note = new TlText(text, TalvioTypography::small(), ColorRole::inkMuted);
  // The key names the label and not the holder, because the list delegate names the holder after
  // its row. Callers therefore pass a key ending in ".text".
  note->setObjectName(key);
  pad->addWidget(note);
  return holder;
}

QWidget* searchRetryRow(const QString& key, std::function<void()> retry, const SearchTexts& words) {
  auto* holder = new QWidget;
  auto* pad = new QHBoxLayout(holder);
  pad->setContentsMargins(16, 4, 16, 8);
  auto* button = new TlButton(words.tryAgain(), std::move(retry), TlButtonVariant::secondary, TlButtonSize::adaptive);
  button->setKey(key);
  pad->addWidget(button);
  // The stretch takes the spare width, so the button stays at the start of the row.
  pad->addStretch(1);
  return holder;
}

// Adds the tail of a paged list. A failed further page comes before the cursor, so the note and
// the retry button replace the loading pill. With neither a failure nor a cursor the list is
// complete and gets no extra row.
template <class T>
void addSearchMoreRows(QList<SearchListRow>& rows, const PagedSearchResults<T>& results, std::function<void()> retry,
                       const QWidget* scope) {
  // The rows are built later, so each takes the catalogue of the pane then.
  if (results.moreFailure) {
    // The scope is held as a bare pointer and read when the row is built, so it must outlive the
    // rows. Both callers pass the widget that contains the frame.
    rows.append({QStringLiteral("search.moreFailed"), [scope] {
                   return searchNoteRow(AppLocalizations::ofOrEnglish(scope).search().moreFailed(),
                                        QStringLiteral("search.moreFailed.text"));
                 }});
    rows.append({QStringLiteral("search.retryMore"), [retry, scope] {
                   return searchRetryRow(QStringLiteral("search.retryMore"), retry,
                                         AppLocalizations::ofOrEnglish(scope).search());
                 }});
  } else if (results.nextCursor) {
    // The row depends on the cursor and not on loadingMore, so it is already listed before the
    // next page is asked for and marks that more follows.
    rows.append({QStringLiteral("search.loadingMore"), [scope] {
                   auto* pill = new TlLoadingPill(AppLocalizations::ofOrEnglish(scope).search().loadingMore());
                   pill->setObjectName(QStringLiteral("search.loadingMore.pill"));
                   return static_cast<QWidget*>(pill);
                 }});
  }
}

// The empty state: a circle with a search icon, "No results for …" and a hint.
class SearchNoResults final : public QWidget {
 public:
  SearchNoResults(const QString& query, bool dense, std::optional<QString> note) {
    setObjectName(QStringLiteral("search.noResults"));
    auto* column = new QVBoxLayout(this);
    const int margin = dense ? 16 : 32;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(8);
    // With the stretch of 2 at the end, the content sits above the middle: 300 spare pixels become
    // 100 above and 200 below.
    column->addStretch(1);
    auto* circle = new SearchEmptyCircle(dense ? 56 : 72);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    auto* title = new TlText(AppLocalizations::ofOrEnglish(this).chatListNoResultsTitle(query),
                             dense ? TalvioTypography::strongBody() : TalvioTypography::heading(), ColorRole::ink);
    title->setAlignment(Qt::AlignHCenter);
    // The title appears without any move of focus, so it is marked as a live region for screen
    // readers to announce.
    title->setLiveRegion(true);
    title->setObjectName(QStringLiteral("search.noResults.title"));
    column->addWidget(title);
    auto* body = new TlText(AppLocalizations::ofOrEnglish(this).search().noResultsBody(), TalvioTypography::body(),
                            ColorRole::inkMuted);
    body->setAlignment(Qt::AlignHCenter);
    column->addWidget(body);
    if (note) {
      auto* extra = new TlText(*note, TalvioTypography::small(), ColorRole::inkMuted);
      extra->setAlignment(Qt::AlignHCenter);
      extra->setObjectName(QStringLiteral("search.noResults.note"));
      column->addWidget(extra);
    }
    column->addStretch(2);
  }

 private:
  class SearchEmptyCircle final : public KitWidget {
   public:
    explicit SearchEmptyCircle(int side) : side_(side) {
      // The circle is decoration and the title carries the meaning, so screen readers skip it.
      setExcludedFromAccessibility(true);
      setFixedSize(side, side);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      const TalvioColors c = colors();
      painter.setPen(Qt::NoPen);
      painter.setBrush(c.surfaceSunken);
      painter.drawEllipse(rect());
      // The icon is half as wide as the circle and centred in it: a side of 72 gives an icon of 36
      // at offset 18.
      const int icon = side_ / 2;
      TalvioIcons::paint(painter, QRectF((side_ - icon) / 2.0, (side_ - icon) / 2.0, icon, icon),
                         tlIcon("search"), c.inkMuted, icon);
    }

   private:
    int side_;
  };
};

// The thin bar along the top edge while a new query loads over old rows.
class SearchProgressBar final : public KitWidget {
 public:
  SearchProgressBar() {
    setFixedHeight(2);
    setExcludedFromAccessibility(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), colors().brand600);
  }
};

}  // namespace

// ---- frame ----------------------------------------------------------------------------------

SearchResultsFrame::SearchResultsFrame(bool dense, QWidget* parent) : QWidget(parent), dense_(dense) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  progress_ = new SearchProgressBar;
  progress_->hide();
  column_->addWidget(progress_);
  list_ = new TlVirtualList;
  list_->setObjectName(QStringLiteral("search.results"));
  list_->setEstimatedRowHeight(64);
  list_->setDelegate({
      .build = [this](const QString& key) -> QWidget* {
        // The list knows keys only, so the builder is looked up in rows_ when a row is needed. The
        // first row with the key is used, which is why keys should differ within a list.
        for (const SearchListRow& row : rows_) {
          if (row.key == key) {
            QWidget* built = row.build();
            built->setObjectName(key);
            return built;
          }
        }
        // The delegate must return a widget, so a key that is no longer in rows_ gets an empty
        // one.
        return new QWidget;
      },
  });
  connect(list_, &TlVirtualList::rowRealised, this, [this](const QString& key, QWidget*) {
    if (!endReached_) return;
    const QStringList keys = list_->keys();
    // In a list of six keys or fewer each row passes this test, so a short first page asks for the
    // next one without any scrolling.
    if (keys.indexOf(key) < keys.size() - kSearchEndReachedRows) return;
    // After this frame, and only while that row is still listed.
    QTimer::singleShot(0, this, lifetime_.bind([this, key] {
      if (endReached_ && list_->contains(key)) endReached_();
    }));
  });
  column_->addWidget(list_, 1);
  list_->hide();
}

// Replaces what the frame shows, in one of three forms: rows with an optional progress bar, a pill
// while nothing is there yet, or the empty state. The query and the note matter for the empty
// state alone. An empty endReached switches off loading at the end of the list.
void SearchResultsFrame::present(QList<SearchListRow> rows, bool empty, bool loading, const QString& query,
                              std::optional<QString> note, std::function<void()> endReached) {
  // Rows and callback are stored before the list gets its keys, because the list may ask the
  // delegate for rows as soon as it has them.
  rows_ = std::move(rows);
  endReached_ = std::move(endReached);
  if (other_) {
    // The old widget lives on until the event loop deletes it, so the pointer is cleared at once
    // and a further call cannot delete it twice.
    other_->deleteLater();
    other_ = nullptr;
  }
  if (!empty) {
    QStringList keys;
    for (const SearchListRow& row : rows_) keys.append(row.key);
    list_->setKeys(keys);
    // A row can change while its key stays, for instance when a person comes online, so the keys
    // are also passed on as updated.
    list_->updateKeys(keys);
    list_->show();
    // Old rows stay in place while a new query runs, and the bar is the sign that they are about
    // to change.
    progress_->setVisible(loading);
    return;
  }
  list_->setKeys({});
  list_->hide();
  progress_->hide();
  // Loading is tested first, so "No results" does not appear while an answer is still awaited.
  if (loading) {
    auto* holder = new QWidget;
    auto* pad = new QVBoxLayout(holder);
    pad->setContentsMargins(16, 16, 16, 16);
    auto* pill = new TlLoadingPill(AppLocalizations::ofOrEnglish(this).search().searching());
    pill->setObjectName(QStringLiteral("search.searching"));
    pad->addWidget(pill, 0, Qt::AlignHCenter | Qt::AlignTop);
    pad->addStretch(1);
    other_ = holder;
  } else {
    other_ = new SearchNoResults(query, dense_, std::move(note));
  }
  column_->addWidget(other_, 1);
}

// ---- chips ----------------------------------------------------------------------------------

SearchFilterChips::SearchFilterChips(ProviderContainer& container, bool dense, QWidget* parent)
    : QWidget(parent), container_(container), dense_(dense) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // rebuild is called from here alone, so the final true, which asks for the current filter at
  // once, is what creates the first chips.
  lifetime_ +=
      container_.listen(globalSearchFilterProvider, [this](const SearchFilter& filter) { rebuild(filter); }, true);
}

void SearchFilterChips::rebuild(SearchFilter selected) {
  // Chips take their selected look in the constructor and cannot change it, so a new selection
  // discards the whole row and builds it again.
  clearLayout(layout());
  std::vector<QWidget*> chips;
  for (const SearchFilter filter : kSearchFilters) {
    // The tap just stores the filter. The chip turns blue or plain when the listener calls
    // rebuild, so the strip also follows a filter that was set elsewhere.
    auto* chip = new SearchFilterChip(
        searchFilterLabel(filter, AppLocalizations::ofOrEnglish(this).search()), filter == selected, dense_ ? 36 : 44,
        [this, filter] { container_.read(globalSearchFilterProvider.notifier())->select(filter); });
    chip->setKey(QStringLiteral("search.filter.") + nameOf(filter));
    chips.push_back(chip);
  }
  // The dense layout breaks the chips over several lines; the other keeps them on one line that
  // can be scrolled sideways.
  if (dense_) {
    auto* wrap = new TlWrap(std::move(chips), 8, 8, Qt::AlignLeft);
    wrap->setContentsMargins(12, 8, 12, 8);
    layout()->addWidget(wrap);
    return;
  }
  auto* strip = new QWidget;
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(8);
  for (QWidget* chip : chips) row->addWidget(chip);
  row->addStretch(1);
  auto* scroll = new QScrollArea;
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the strip grow to the width of the viewport when the chips are narrower, so its closing
  // stretch keeps them at the start.
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(strip);
  // The chip height of 44 plus the margins of 8 above and below. It has to follow any change to
  // those, or the chips are cut off or get spare room.
  scroll->setFixedHeight(44 + 16);
  layout()->addWidget(scroll);
}

// ---- results --------------------------------------------------------------------------------

GlobalSearchResults::GlobalSearchResults(ProviderContainer& container, bool dense,
                                         std::function<void(const QString&)> navigate, QWidget* parent)
    : QWidget(parent), container_(container), navigation_{&container, std::move(navigate), dense} {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The frame must exist before the listener is added, since the first callback renders into it
  // straight away.
  frame_ = new SearchResultsFrame(dense);
  column->addWidget(frame_);
  lifetime_ +=
      container_.listen(globalSearchFilterProvider, [this](const SearchFilter& filter) { showFilter(filter); }, true);
}

// Swaps the subscriptions to those of the chosen filter and draws it once. A repeated filter
// returns early, which keeps its subscriptions and the pages loaded so far.
void GlobalSearchResults::showFilter(SearchFilter filter) {
  if (shown_ == filter) return;
  shown_ = filter;
  // The previous view's state goes when nothing listens to it any more.
  view_.renew();
  if (filter == SearchFilter::all) {
    // The callback ignores the value it is given: the overview joins four sources, so a change in
    // one reads them all again.
    auto again = [this](const auto&) { renderOverview(); };
    view_ += container_.listen(globalSearchProvider, again);
    view_ += container_.listen(searchableChatsProvider, again);
    view_ += container_.listen(peopleSearchProvider(kSearchPaneScope), again);
    view_ += container_.listen(searchPresenceProvider(kSearchPaneScope), again);
    // These listeners are added without the argument for an immediate call, so the first drawing
    // is done by hand. It comes after listening, so that the state it reads is already held by a
    // listener.
    renderOverview();
  } else if (filter == SearchFilter::people) {
    view_ += container_.listen(globalPeoplePagesProvider, [this](const auto&) { renderPeople(); });
    renderPeople();
  } else {
    // Has a value here, because the two filters without a section were handled by the branches
    // above.
    const MessageSearchSection section = *sectionOf(filter);
    view_ += container_.listen(globalSectionPagesProvider(section),
                               [this, section](const auto&) { renderSection(section); });
    renderSection(section);
  }
}

// Builds the "All" view from top to bottom: people, chats, then messages, media and files. A group
// without entries gets no header. An offline note follows the people, and a failed message search
// adds its note and retry button at the end.
void GlobalSearchResults::renderOverview() {
  const GlobalMessageResults messages = container_.read(globalSearchProvider);
  const QList<Chat> chats = container_.read(searchableChatsProvider);
  const PeopleSearchState people = container_.read(peopleSearchProvider(kSearchPaneScope));
  const AsyncValue<PresenceMap> presenceValue = container_.read(searchPresenceProvider(kSearchPaneScope));
  // While presence is loading or has failed, people are shown as not online, so the rows need not
  // wait for it.
  const PresenceMap presence = presenceValue.valueOrNull() ? *presenceValue.valueOrNull() : PresenceMap{};
  const QString query = container_.read(chatListQueryProvider).trimmed();
  const SearchNavigation navigation = navigation_;

  QList<SearchListRow> rows;
  const QList<Person> found = people.people();
  // Filled while the people rows are made and used by chatsMatching further down, so people have
  // to come before chats. Otherwise a person could appear under both headings.
  QSet<QString> personIds;
  if (!found.isEmpty()) {
    rows.append({QStringLiteral("search.header.people"),
                 [this] { return searchHeaderRow(AppLocalizations::ofOrEnglish(this).search().headerPeople()); }});
    for (const Person& person : found) {
      personIds.insert(person.id);
      // Worked out now and stored in the row as a plain flag; a later change of presence reaches
      // the row through a new render.
      const bool online = presence.contains(person.id) && presence.value(person.id).isOnline;
      // The query that belongs to these results, which can lag behind the text in the search field
      // while a new search runs.
      const QString peopleQuery = people.query;
      rows.append({QStringLiteral("search.person.") + person.id, [navigation, person, peopleQuery, online] {
                     return searchPersonResult(navigation, person, peopleQuery, online);
                   }});
    }
  }
  // The offline note is a row here but does not count as content below. If nothing else was found,
  // the same text goes into the empty state instead.
  const bool offline = people.kind == PeopleSearchState::Kind::offline;
  if (offline) {
    rows.append({QStringLiteral("search.peopleOffline"), [this] {
                   return searchNoteRow(AppLocalizations::ofOrEnglish(this).search().peopleOffline(),
                                        QStringLiteral("search.peopleOffline.text"));
                 }});
  }
  const QList<Chat> matching = chatsMatching(chats, query, personIds);
  if (!matching.isEmpty()) {
    rows.append({QStringLiteral("search.header.chats"),
                 [this] { return searchHeaderRow(AppLocalizations::ofOrEnglish(this).search().headerChats()); }});
    for (const Chat& chat : matching) {
      rows.append({QStringLiteral("search.chat.") + chat.id, [this, navigation, chat, query] {
                     return searchChatResult(navigation, chat, query, AppLocalizations::ofOrEnglish(this));
                   }});
    }
  }
  // Counts the hits that are shown, not those received. If the page holds nothing but voice
  // messages, this stays 0 and the view can count as empty.
  int hits = 0;
  for (const MessageSearchSection section :
       {MessageSearchSection::messages, MessageSearchSection::media, MessageSearchSection::files}) {
    const QList<MessageSearchHit> inSection = messages.of(section);
    if (inSection.isEmpty()) continue;
    hits += int(inSection.size());
    rows.append({QStringLiteral("search.header.") + nameOf(section), [this, section] {
                   return searchHeaderRow(searchSectionHeader(section, AppLocalizations::ofOrEnglish(this).search()));
                 }});
    const QString hitQuery = messages.query;
    for (const auto& [key, hit] : keyedHits(inSection)) {
      // The list from keyedHits ends with the loop, so the builder keeps a hit of its own.
      const MessageSearchHit keptHit = hit;
      rows.append({key, [navigation, keptHit, hitQuery] {
                     return static_cast<QWidget*>(new SearchHitResult(navigation, keptHit, hitQuery));
                   }});
    }
  }
  if (messages.failure) {
    rows.append({QStringLiteral("search.messagesFailed"), [this] {
                   return searchNoteRow(AppLocalizations::ofOrEnglish(this).search().messagesFailed(),
                                        QStringLiteral("search.messagesFailed.text"));
                 }});
    // The button can be pressed long after this method has returned, so its action keeps a pointer
    // to the container, which must outlive the rows.
    ProviderContainer* container = &container_;
    rows.append({QStringLiteral("search.retry"), [this, container] {
                   return searchRetryRow(
                       QStringLiteral("search.retry"),
                       [container] { container->read(globalSearchProvider.notifier())->retry(); },
                       AppLocalizations::ofOrEnglish(this).search());
                 }});
  }
  // A failure counts as content, because the empty state would hide the retry button.
  const bool empty = found.isEmpty() && matching.isEmpty() && hits == 0 && !messages.failure;
  // The overview holds just the first page of messages, so the callback for the end of the list is
  // left empty.
  frame_->present(
      rows, empty, messages.loading || people.isLoading(), query,
      offline ? std::optional<QString>(AppLocalizations::ofOrEnglish(this).search().peopleOffline()) : std::nullopt,
      {});
}

void GlobalSearchResults::renderPeople() {
  const PagedSearchResults<Person> results = container_.read(globalPeoplePagesProvider);
  const QString query = container_.read(chatListQueryProvider).trimmed();
  const SearchNavigation navigation = navigation_;
  ProviderContainer* container = &container_;
  // The two kinds of failure are shown differently. A network failure adds no row and goes to the
  // empty state as a note; any other failure adds a note row and a retry button.
  const bool networkFailure = results.failure && results.failure->is<AppFailureNetwork>();
  const bool hardFailure = results.failure && !networkFailure;
  // Serves both the failed first page and a failed further page; the notifier gets the same call
  // in either case.
  auto retry = [container] { container->read(globalPeoplePagesProvider.notifier())->retry(); };
  QList<SearchListRow> rows;
  if (!results.items.isEmpty()) {
    rows.append({QStringLiteral("search.header.people"),
                 [this] { return searchHeaderRow(AppLocalizations::ofOrEnglish(this).search().headerPeople()); }});
    for (const Person& person : results.items) {
      const QString resultsQuery = results.query;
      rows.append({QStringLiteral("search.person.") + person.id, [navigation, person, resultsQuery] {
                     // This view reads no presence, so the online flag is a fixed false here,
                     // unlike in the overview.
                     return searchPersonResult(navigation, person, resultsQuery, false, true);
                   }});
    }
  }
  if (hardFailure) {
    rows.append({QStringLiteral("search.peopleFailed"), [this] {
                   return searchNoteRow(AppLocalizations::ofOrEnglish(this).search().peopleFailed(),
                                        QStringLiteral("search.peopleFailed.text"));
                 }});
    rows.append({QStringLiteral("search.retry"), [this, retry] {
                   return searchRetryRow(QStringLiteral("search.retry"), retry,
                                         AppLocalizations::ofOrEnglish(this).search());
                 }});
  }
  addSearchMoreRows(rows, results, retry, this);
  // A page without people but with a cursor is not empty: the loading row must stay listed, as
  // realising it is what asks for the next page.
  const bool empty = results.items.isEmpty() && !hardFailure && !results.nextCursor;
  std::function<void()> endReached;
  // Without this callback the frame cannot ask again while a page is running or after one has
  // failed. A failed page is therefore repeated by the button and not by scrolling.
  if (results.canLoadMore()) endReached = [container] { container->read(globalPeoplePagesProvider.notifier())->loadMore(); };
  frame_->present(rows, empty, results.loading, query,
                  networkFailure ? std::optional<QString>(AppLocalizations::ofOrEnglish(this).search().peopleOffline())
                                 : std::nullopt,
                  endReached);
}

// Draws one message section from its paged results. It works like renderPeople, except that hits
// are filtered first and a first-page failure of any kind gets a note and a retry button.
void GlobalSearchResults::renderSection(MessageSearchSection section) {
  const PagedSearchResults<MessageSearchHit> results = container_.read(globalSectionPagesProvider(section));
  const QString query = container_.read(chatListQueryProvider).trimmed();
  const SearchNavigation navigation = navigation_;
  ProviderContainer* container = &container_;
  auto retry = [container, section] { container->read(globalSectionPagesProvider(section).notifier())->retry(); };
  QList<MessageSearchHit> kept;
  for (const MessageSearchHit& hit : results.items) {
    // The same test as in the overview, so a hit cannot be listed here under a section that the
    // overview would deny it.
    if (GlobalMessageResults::belongsTo(hit.message.content, section)) kept.append(hit);
  }
  QList<SearchListRow> rows;
  if (!kept.isEmpty()) {
    rows.append({QStringLiteral("search.header.") + nameOf(section), [this, section] {
                   return searchHeaderRow(searchSectionHeader(section, AppLocalizations::ofOrEnglish(this).search()));
                 }});
    const QString hitQuery = results.query;
    for (const auto& [key, hit] : keyedHits(kept)) {
      const MessageSearchHit keptHit = hit;
      rows.append({key, [navigation, keptHit, hitQuery] {
                     return static_cast<QWidget*>(new SearchHitResult(navigation, keptHit, hitQuery));
                   }});
    }
  }
  if (results.failure) {
    rows.append({QStringLiteral("search.messagesFailed"), [this] {
                   return searchNoteRow(AppLocalizations::ofOrEnglish(this).search().messagesFailed(),
                                        QStringLiteral("search.messagesFailed.text"));
                 }});
    rows.append({QStringLiteral("search.retry"), [this, retry] {
                   return searchRetryRow(QStringLiteral("search.retry"), retry,
                                         AppLocalizations::ofOrEnglish(this).search());
                 }});
  }
  addSearchMoreRows(rows, results, retry, this);
  // Looks at the kept hits, not the received ones. If a page brings 20 hits and none belongs to
  // the section, a remaining cursor still keeps the list and its loading row in view.
  const bool empty = kept.isEmpty() && !results.failure && !results.nextCursor;
  std::function<void()> endReached;
  if (results.canLoadMore()) {
    endReached = [container, section] { container->read(globalSectionPagesProvider(section).notifier())->loadMore(); };
  }
  frame_->present(rows, empty, results.loading, query, std::nullopt, endReached);
}

GlobalSearchPane::GlobalSearchPane(ProviderContainer& container, bool dense,
                                   std::function<void(const QString&)> navigate, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("search.pane"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SearchFilterChips(container, dense));
  results_ = new GlobalSearchResults(container, dense, std::move(navigate));
  // The stretch gives the results the height that the chips leave over.
  column->addWidget(results_, 1);
}

}  // namespace talvio
