/*
 * Shows the blocked people in the settings and the bar that replaces nothing but tells, in a chat,
 * that its person is blocked. The screen listens to blockedPeopleProvider and rebuilds its whole
 * content on each new value and each change of width class: the list if there is one, otherwise a
 * failed, loading or empty state. Rows are built on demand from the latest value. Unblocking goes
 * through unblockWithNote in both widgets, and the screen changes only when the provider reports a
 * new list.
 */
#include "features/blocking/presentation/blocked_users_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/width_class.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/sync/load_failure.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_spinner.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_top_bar.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/blocking/presentation/blocking_flows.h"
#include "features/people/presentation/people_surface.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace talvio {

namespace {

// Registers the screen under its route name during static initialization. Back pops the route, or
// goes to the settings when there is nothing to pop. The callback keeps a pointer to the router,
// which must therefore outlive the screen.
const ScreenRegistration blockedUsersRegistration{"settingsBlocked", [](const ScreenRequest& request) -> QWidget* {
                                                    AppRouter* router = &request.router;
                                                    return new BlockedUsersScreen(request.container, [router] {
                                                      if (router->canPop()) {
                                                        router->pop();
                                                      } else {
                                                        router->go(AppRoutes::settings);
                                                      }
                                                    });
                                                  }};

constexpr int kBlockedUsersScreenMaxWidth = 672;

}  // namespace

// The layout and the width watcher are created before the provider is listened to, because
// render() uses both.
BlockedUsersScreen::BlockedUsersScreen(ProviderContainer& container, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), container_(container), onBack_(std::move(onBack)) {
  setObjectName(QStringLiteral("blocked.screen"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  width_ = new WidthClassWatcher(this);
  connect(width_, &WidthClassWatcher::changed, this, [this] { render(); });
  lifetime_ += container_.listen(
      blockedPeopleProvider,
      [this](const AsyncValue<QList<BlockedPerson>>& people) {
        people_ = people;
        render();
      },
      true);
  // Opening the screen always reloads the list.
  const std::shared_ptr<BlockActions> actions = container_.read(blockActionsProvider.notifier());
  // The notifier is a parameter and not a capture: the coroutine frame then holds its own
  // reference while the refresh is suspended, after the lambda itself is gone.
  spawn([](std::shared_ptr<BlockActions> actions) -> QCoro::Task<> {
    auto refreshing = actions->refresh();
    co_await std::move(refreshing);
  }(actions));
}

// Called when there are no rows to show. The order of the checks matters: a failure counts only
// without a value, no value otherwise means loading, and what remains is a list that is known to
// be empty.
QWidget* BlockedUsersScreen::state(const AsyncValue<QList<BlockedPerson>>& people) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const bool twoPane = width_->isTwoPane();
  if (!people.hasValue() && LoadFailure::showsLoadFailure(people)) {
    // The retry captures the container and not the screen, so it depends only on the container
    // still being there. The outcome arrives through the provider, which renders again.
    ProviderContainer* container = &container_;
    TlFullScreenStateParams params;
    params.icon = tlIcon("alert-circle");
    params.title = texts.blockedUsersLoadFailedTitle();
    params.body = texts.blockedUsersLoadFailedBody();
    params.actions.push_back(TlStateAction{texts.peopleTryAgain(),
                                           [container] {
                                             spawn([](std::shared_ptr<BlockActions> actions) -> QCoro::Task<> {
                                               auto refreshing = actions->refresh();
                                               co_await std::move(refreshing);
                                             }(container->read(blockActionsProvider.notifier())));
                                           },
                                           TlButtonVariant::primary, QStringLiteral("blocked.retry"), false});
    auto* failed = new TlFullScreenState(std::move(params));
    failed->setObjectName(QStringLiteral("blocked.loadFailed"));
    return failed;
  }
  if (!people.hasValue()) {
    // Built without a parent; the layout that render() adds it to gives it one.
    auto* loading = new QWidget;
    loading->setObjectName(QStringLiteral("blocked.loading"));
    loading->setAccessibleName(texts.blockedUsersLoading());
    auto* box = new QVBoxLayout(loading);
    box->addWidget(new TlSpinner(24), 0, Qt::AlignCenter);
    return loading;
  }
  TlFullScreenStateParams params;
  params.icon = tlIcon("user-off");
  params.title = texts.blockedUsersEmptyTitle();
  params.body = twoPane ? texts.blockedUsersEmptyBodyWide() : texts.blockedUsersEmptyBodyNarrow();
  auto* empty = new TlFullScreenState(std::move(params));
  empty->setObjectName(QStringLiteral("blocked.empty"));
  return empty;
}

// The list is given only user ids as keys and asks for a row by its key, so the row finds its
// person in people_ at the moment it is built.
QWidget* BlockedUsersScreen::peopleList(const QList<BlockedPerson>& people) {
  auto* list = new TlVirtualList;
  list->setObjectName(QStringLiteral("blocked.list"));
  list->setEstimatedRowHeight(65);
  list->setDelegate({.build = [this](const QString& userId) { return blockedRow(userId); }});
  QStringList keys;
  for (const BlockedPerson& person : people) keys.append(person.userId);
  list->setKeys(keys);
  return list;
}

QWidget* BlockedUsersScreen::blockedRow(const QString& userId) {
  const QList<BlockedPerson>* people = people_ ? people_->valueOrNull() : nullptr;
  // A row may be asked for when its person is no longer in the current value; an empty widget
  // stands in, as the delegate has to return something.
  if (!people) return new QWidget;
  const auto at = std::find_if(people->begin(), people->end(),
                               [&](const BlockedPerson& person) { return person.userId == userId; });
  if (at == people->end()) return new QWidget;
  const BlockedPerson& person = *at;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const bool twoPane = width_->isTwoPane();
  const QString name = displayPersonName(person.name, texts);
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("blocked.row.") + person.userId);
  auto* rowColumn = new QVBoxLayout(row);
  rowColumn->setContentsMargins(0, 0, 0, 0);
  rowColumn->setSpacing(0);
  // A rule between rows.
  if (at != people->begin()) rowColumn->addWidget(PeopleSurface::divider(row));
  auto* inner = new QWidget(row);
  inner->setMinimumHeight(64);
  auto* line = new QHBoxLayout(inner);
  line->setContentsMargins(16, 10, 16, 10);
  line->setSpacing(12);
  line->addWidget(new TlAvatar(name, TlAvatarSize::md, false, false, inner), 0, Qt::AlignVCenter);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  auto* nameText = new TlText(name, TalvioTypography::strongBody(), ColorRole::ink, inner);
  nameText->setMaxLines(2);
  words->addWidget(nameText);
  // Trimmed again so that a blank title adds no empty second line to the row.
  const QString jobTitle = person.jobTitle.value_or(QString()).trimmed();
  if (!jobTitle.isEmpty()) {
    auto* job = new TlText(jobTitle, TalvioTypography::small(), ColorRole::inkMuted, inner);
    job->setMaxLines(2);
    words->addWidget(job);
  }
  line->addLayout(words, 1);
  ProviderContainer* container = &container_;
  // Copied because person points into people_, which the next value replaces while the button may
  // still exist. The flow gets the stored name, which may be empty, and not the display name used
  // in this row.
  const QString rawName = person.name;
  auto* unblock = new TlButton(texts.personUnblock(), {}, TlButtonVariant::secondary, TlButtonSize::small, inner);
  unblock->setKey(QStringLiteral("blocked.unblock.") + person.userId);
  unblock->setAccessibleName(texts.unblockPersonLabel(name));
  unblock->setFixedHeight(twoPane ? 36 : 40);
  unblock->setOnPressed(lifetime_.bind(
      [this, container, userId, rawName] { spawn(unblockWithNote(this, *container, rawName, userId)); }));
  line->addWidget(unblock, 0, Qt::AlignVCenter);
  rowColumn->addWidget(inner);
  return row;
}

// Builds the content anew each time instead of updating it, so nothing inside it, such as the
// scroll position, is carried over by this method. Until the first value has arrived there is
// nothing to draw.
void BlockedUsersScreen::render() {
  if (!people_) return;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const bool twoPane = width_->isTwoPane();
  if (content_) {
    column_->removeWidget(content_);
    content_->hide();
    // Deleted later and not at once, since the call may come from a handler of one of these
    // widgets, which must be able to return first. Hiding it keeps the old content from showing
    // beside the new one until then.
    content_->deleteLater();
  }
  auto* content = new QWidget(this);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (!twoPane) {
    auto* bar = new TlTopBar({.title = texts.blockedUsersTitle(), .showBack = true}, {}, content);
    // Passed as a copy: every narrow render makes a new bar that needs the callback again.
    bar->setOnBack(onBack_);
    column->addWidget(bar);
  }
  // Has no parent yet, so it must either go into the page layout or be deleted below, or it would
  // leak.
  auto* intro = new TlText(texts.blockedUsersIntro(), twoPane ? TalvioTypography::body() : TalvioTypography::small(),
                           ColorRole::inkMuted);
  intro->setObjectName(QStringLiteral("blocked.intro"));
  const QList<BlockedPerson>* list = people_->valueOrNull();
  const bool hasList = list && !list->isEmpty();

  auto* page = new QWidget;
  page->setMaximumWidth(kBlockedUsersScreenMaxWidth);
  auto* pageColumn = new QVBoxLayout(page);
  pageColumn->setContentsMargins(16, 16, 16, 16);
  pageColumn->setSpacing(12);
  if (twoPane) {
    auto* heading = new TlText(texts.blockedUsersTitle(), TalvioTypography::sectionTitle(), ColorRole::ink);
    heading->setHeading(true);
    pageColumn->addWidget(heading);
  }
  // A narrow window without a list leaves the intro out, and the state widget speaks alone. With
  // two panes the heading and intro stay above whatever follows.
  if (hasList || twoPane) {
    pageColumn->addWidget(intro);
  } else {
    delete intro;
  }
  if (hasList) {
    // The list scrolls by itself, under the heading and the intro.
    pageColumn->addWidget(peopleList(*list), 1);
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(page, 1, Qt::AlignLeft);
  } else {
    // Without a list the page takes only the height of its texts, and the stretch of 1 gives the
    // remaining space to the state.
    column->addWidget(page, 0, Qt::AlignLeft);
    column->addWidget(state(*people_), 1);
  }
  column_->addWidget(content, 1);
  content_ = content;
}

// The name and user id are fixed when the bar is created: the note is written once, so another
// person or a changed name needs a new bar. The container is kept as a pointer by the button's
// callback and must outlive it.
BlockedChatBar::BlockedChatBar(ProviderContainer& container, QString userId, QString name, QWidget* parent)
    : QWidget(parent) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  setObjectName(QStringLiteral("chat.blockedBar"));
  // The note and the button are children of this surface, not of the bar, and layOut() relies on
  // that to find the surface again.
  auto* surface = new PeopleSurface(ColorRole::surface, PeopleSurface::Rule::top, 0, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(surface);
  auto* note = new TlText(texts.blockedChatNote(displayPersonName(name, texts)), TalvioTypography::small(),
                          ColorRole::inkMuted, surface);
  note->setObjectName(QStringLiteral("chat.blockedNote"));
  note->setAlignment(Qt::AlignCenter);
  note_ = note;
  ProviderContainer* containerPtr = &container;
  auto* button = new TlButton(texts.personUnblock(), lifetime_.bind([this, containerPtr, userId, name] {
    spawn(unblockWithNote(this, *containerPtr, name, userId));
  }),
                              TlButtonVariant::secondary, TlButtonSize::large, surface);
  button->setKey(QStringLiteral("chat.unblock"));
  button_ = button;
  width_ = new WidthClassWatcher(this);
  connect(width_, &WidthClassWatcher::changed, this, [this] { layOut(); });
  // Arranges the bar for the current width; the signal above takes care of later changes.
  layOut();
}

// Two panes put the note and the button side by side in the middle; a narrow window stacks them
// with a button of full width. The same two widgets are reused, so only the layout around them is
// replaced.
void BlockedChatBar::layOut() {
  QWidget* surface = note_->parentWidget();
  // A widget takes no second layout while it has one, so the old one must go first. Deleting a
  // layout leaves its widgets alone, and on the first call there is none, which delete accepts.
  delete surface->layout();
  // The cast holds because the constructor stores a TlButton in button_ before it calls this
  // method.
  auto* button = static_cast<TlButton*>(button_);
  if (width_->isTwoPane()) {
    button->setSize(TlButtonSize::desktop);
    button->setFullWidth(false);
    auto* line = new QHBoxLayout(surface);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(12);
    // Equal stretches before and after the pair keep it centred.
    line->addStretch(1);
    line->addWidget(note_);
    line->addWidget(button_);
    line->addStretch(1);
  } else {
    button->setSize(TlButtonSize::large);
    button->setFullWidth(true);
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    column->addWidget(note_);
    column->addWidget(button_);
  }
}

}  // namespace talvio
