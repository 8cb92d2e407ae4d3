/*
 * Lets the user pick people and adds them to a group, either on a routed screen or in a dialog.
 * launchAddMembers() chooses between the two; both wrap the same AddMembersView and differ in the
 * callbacks they give it. The picked people live in a selection provider whose scope is built from
 * the chat id, not in the view. render() brings banner and buttons up to date after a change of
 * the members, the selection or the request, and add() sends the ids that are not members yet.
 */
#include "features/groups/add_members/add_members_flow.h"

#include "core/domain/width_class.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/sync/load_failure.h"
#include "core/widgets/layout_clearing.h"
#include "core/widgets/tl_banner.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_top_bar.h"
#include "features/groups/application/group_forms.h"
#include "features/groups/application/group_providers.h"
#include "features/people/application/people_selection.h"
#include "features/people/presentation/people_dialog_frame.h"
#include "features/people/presentation/people_picker_view.h"
#include "l10n/app_localizations.h"
#include "l10n/group_texts.h"

#include <QPointer>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Registers the screen as a side effect of static initialization; the group is taken from the
// route's chatId parameter when the screen is built.
const ScreenRegistration addMembersRegistration{"addMembers", [](const ScreenRequest& request) -> QWidget* {
                                                  return new AddMembersScreen(
                                                      request.container, request.router,
                                                      request.state.pathParameter(QStringLiteral("chatId")));
                                                }};

}  // namespace

QString addMembersScope(const QString& chatId) { return QStringLiteral("addMembers:") + chatId; }

AddMembersView::AddMembersView(ProviderContainer& container, Params params, QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bannerSlot_ = new QVBoxLayout;
  bannerSlot_->setContentsMargins(16, 0, 16, 0);
  column->addLayout(bannerSlot_);
  const TlButtonSize size = params_.compact ? TlButtonSize::desktop : TlButtonSize::large;
  std::vector<QWidget*> actions;
  // The cancel button exists only when the caller can be cancelled: the dialog passes onCancel,
  // the routed screen does not, so render() has to check cancel_ for null.
  if (params_.onCancel) {
    cancel_ = new TlButton(AppLocalizations::ofOrEnglish(this).groups().cancel(), params_.onCancel,
                           TlButtonVariant::secondary, TlButtonSize::desktop);
    cancel_->setKey(QStringLiteral("addMembers.cancel"));
    actions.push_back(cancel_);
  }
  // Starts without a handler; render() gives it one once somebody who can be added is chosen.
  confirm_ =
      new TlButton(AppLocalizations::ofOrEnglish(this).groups().addToGroup(), {}, TlButtonVariant::primary, size);
  confirm_->setKey(QStringLiteral("addMembers.confirm"));
  actions.push_back(confirm_);
  picker_ = new PeoplePickerView(container_,
                                 {.scope = addMembersScope(params_.chatId),
                                  .actions = actions,
                                  .showFooter = true,
                                  .dense = params_.compact,
                                  .autofocus = params_.compact},
                                 this);
  column->addWidget(picker_, 1);
  // The callback uses picker_ and confirm_, so both have to be built before this subscription.
  lifetime_ += container_.listen(
      chatMembersProvider(params_.chatId),
      [this](const AsyncValue<QList<GroupMember>>& members) {
        // Cleared even when no list is available: nobody is locked then, and each chosen person
        // counts as addable until the members arrive.
        memberIds_.clear();
        if (const auto* list = members.valueOrNull()) {
          for (const GroupMember& member : *list) memberIds_.insert(member.userId);
        }
        loadFailed_ = LoadFailure::showsLoadFailure(members);
        picker_->setLockedIds(memberIds_);
        render();
      },
      true);
  lifetime_ += container_.listen(
      peopleSelectionProvider(addMembersScope(params_.chatId)), [this](const QList<Person>&) { render(); }, true);
}

// Empties the banner slot and fills it anew, so at most one banner shows. A failed attempt to add
// wins over a member list that did not load; the latter shows again once error_ is reset.
void AddMembersView::render() {
  clearLayout(bannerSlot_);
  if (error_) {
    bannerSlot_->addSpacing(12);
    auto* banner = new TlBanner(TlBannerTone::danger, *error_);
    banner->setObjectName(QStringLiteral("addMembers.error"));
    bannerSlot_->addWidget(banner);
  } else if (loadFailed_) {
    bannerSlot_->addSpacing(12);
    const QString chatId = params_.chatId;
    // The handler holds the container and a copy of the id, not the view. Invalidating the
    // provider is enough, because the constructor's listener redraws the view when the members
    // change.
    ProviderContainer* container = &container_;
    auto* retry = new TlButton(
        AppLocalizations::ofOrEnglish(this).groups().tryAgain(),
        [container, chatId] { container->invalidate(chatMembersProvider(chatId)); }, TlButtonVariant::secondary,
        TlButtonSize::adaptive);
    retry->setKey(QStringLiteral("addMembers.membersRetry"));
    auto* banner = new TlBanner(TlBannerTone::info, AppLocalizations::ofOrEnglish(this).groupForms().membersNotMarked(),
                                std::nullopt, {retry}, params_.compact);
    banner->setObjectName(QStringLiteral("addMembers.membersError"));
    bannerSlot_->addWidget(banner);
  }
  const QList<Person> chosen = container_.read(peopleSelectionProvider(addMembersScope(params_.chatId)));
  // One chosen person outside the group is enough: with members A and B, choosing A and C enables
  // the button, choosing only B does not. This also covers somebody who was picked first and
  // joined afterwards.
  bool addable = false;
  for (const Person& person : chosen) addable = addable || !memberIds_.contains(person.id);
  confirm_->setBusy(adding_);
  confirm_->setOnPressed(addable ? std::function<void()>([this] { add(); }) : std::function<void()>());
  // Cancelling is withdrawn while a request runs and comes back with the render() that follows its
  // answer.
  if (cancel_) cancel_->setOnPressed(adding_ ? std::function<void()>() : params_.onCancel);
}

void AddMembersView::add() {
  if (adding_) return;
  QStringList ids;
  // Filters the members out again, because the selection can still hold somebody who has joined
  // since being picked: with A, B and C chosen and B already a member, A and C are sent.
  for (const QString& id :
       container_.read(peopleSelectionProvider(addMembersScope(params_.chatId)).notifier())->ids()) {
    if (!memberIds_.contains(id)) ids.append(id);
  }
  if (ids.isEmpty()) return;
  // Has to be set before render(), which shows the button as busy from it; a second press then
  // returns at the top of this method. The message of the previous attempt goes at the same
  // moment.
  adding_ = true;
  error_.reset();
  render();
  auto adding = container_.read(groupRepositoryProvider)->addMembers(params_.chatId, ids);
  lifetime_.run(std::move(adding), [this](Result<void> result) {
    adding_ = false;
    if (result.ok()) {
      render();
      // Comes last because the callback may close the dialog or pop the route, and with it this
      // view; nothing here may touch members afterwards.
      if (params_.onAdded) params_.onAdded();
      return;
    }
    // Stays empty for a revoked session, so render() then shows no error of its own. The selection
    // is left as it was for another try.
    error_ = addMembersFailure(result.err()->failure, AppLocalizations::ofOrEnglish(this));
    render();
  });
}

AddMembersScreen::AddMembersScreen(ProviderContainer& container, AppRouter& router, QString chatId, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("addMembers.screen.") + chatId);
  // Decides both the back button, which only narrow windows get, and the compact form of the view.
  const bool twoPane = WidthClassContext::isTwoPane(*this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new TlTopBar(
      {.title = AppLocalizations::ofOrEnglish(this).groups().addMembers(), .showBack = !twoPane, .divider = true}, {},
      this);
  AppRouter* routerPtr = &router;
  bar->setOnBack([routerPtr] {
    if (routerPtr->canPop()) routerPtr->pop();
  });
  column->addWidget(bar);
  AddMembersView::Params params;
  params.chatId = chatId;
  params.compact = twoPane;
  // Popping with true answers the push that launchAddMembers() awaits. Without a route to return
  // to, the group's chat is opened instead.
  params.onAdded = [routerPtr, chatId] {
    if (routerPtr->canPop()) {
      routerPtr->pop(true);
    } else {
      routerPtr->go(AppRoutes::chat(chatId));
    }
  };
  column->addWidget(new AddMembersView(container, std::move(params), this), 1);
}

QCoro::Task<bool> launchAddMembers(QWidget* context, ProviderContainer& container, AppRouter& router, QString chatId) {
  // Without a context the window's width is unknown, so the route is used.
  if (context && WidthClassContext::isTwoPane(*context)) {
    ProviderContainer* containerPtr = &container;
    // Taken from the opener because the holder has no parent yet while the dialog's content is
    // being built.
    const AppLocalizations* openerTexts = &AppLocalizations::ofOrEnglish(context);
    auto showing = showTlFramedDialog(context, [containerPtr, chatId, openerTexts]() -> QWidget* {
      auto* holder = new QWidget;
      auto* column = new QVBoxLayout(holder);
      column->setContentsMargins(0, 0, 0, 0);
      // Looks the route up when called, not while building, since the holder is not inside a route
      // at that point. Without a route the call does nothing.
      auto close = [holder](bool added) {
        if (TlModalRoute* route = TlModalRoute::of(holder)) route->close(added);
      };
      AddMembersView::Params params;
      params.chatId = chatId;
      params.compact = true;
      params.onAdded = [close] { close(true); };
      params.onCancel = [close] { close(false); };
      auto* view = new AddMembersView(*containerPtr, std::move(params));
      auto* frame = new PeopleDialogFrame({.keyPrefix = QStringLiteral("addMembers"),
                                           .title = openerTexts->groups().addMembers(),
                                           .onClose = [close] { close(false); },
                                           .height = 600},
                                          view, holder);
      frame->setObjectName(QStringLiteral("addMembers.dialog"));
      column->addWidget(frame);
      return holder;
    });
    const QVariant result = co_await std::move(showing);
    // A result that is not a bool, such as an empty QVariant, counts as nobody added.
    co_return result.typeId() == QMetaType::Bool&& result.toBool();
  }
  auto pushing = router.push(AppRoutes::addMembers(chatId));
  const std::any result = co_await std::move(pushing);
  // The pointer form of any_cast gives null for another type instead of throwing, so a plain back,
  // which pops without a value, ends as false.
  const bool* added = std::any_cast<bool>(&result);
  co_return added&&* added;
}

}  // namespace talvio
