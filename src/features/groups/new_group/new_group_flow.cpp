/*
 * Takes the user through creating a group in two steps, choosing people and then naming the group,
 * either as two routed screens or as one dialog that swaps its content. The steps hand nothing to
 * each other directly: both read the chosen people from the selection provider under one scope.
 * The same details form serves both layouts, sends the request and reports through callbacks. On
 * the routed screen the callback opens the new chat; the dialog instead closes with the chat's id,
 * and openNewGroup opens the chat from that.
 */
#include "features/groups/new_group/new_group_flow.h"

#include "core/domain/text_length_limit_formatter.h"
#include "core/domain/width_class.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/layout_clearing.h"
#include "core/widgets/line_edit_formatting.h"
#include "core/widgets/tl_banner.h"
#include "core/widgets/tl_bottom_bar_slot.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_people_picker_footer.h"
#include "core/widgets/tl_person_row.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_text_field.h"
#include "core/widgets/tl_top_bar.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/account/application/my_profile_provider.h"
#include "features/chats/application/chat_providers.h"
#include "features/groups/application/group_forms.h"
#include "features/groups/application/group_providers.h"
#include "features/people/application/current_user_provider.h"
#include "features/people/application/people_selection.h"
#include "features/people/presentation/people_dialog_frame.h"
#include "features/people/presentation/people_picker_view.h"
#include "features/people/presentation/people_surface.h"
#include "l10n/app_localizations.h"
#include "l10n/group_texts.h"

#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace talvio {

namespace {

// Both steps must use this same scope, or the details would not show the people picked before. It
// also serves as the dialog frame's key prefix.
const QString kScope = QStringLiteral("newGroup");
// The row of the signed-in user, first among the members.
const QString kNewGroupMeKey = QStringLiteral("\x01me");

QString newGroupTitle(const AppLocalizations& texts) { return texts.groupForms().newGroup(); }

// Built during static initialization, pairing a screen name with the function that makes the
// screen. The widget is returned without a parent, so the receiver has to take it over.
const ScreenRegistration newGroupMembersRegistration{"newGroup", [](const ScreenRequest& request) -> QWidget* {
                                                       return new NewGroupMembersScreen(request.container,
                                                                                        request.router);
                                                     }};

const ScreenRegistration newGroupDetailsRegistration{"newGroupDetails", [](const ScreenRequest& request) -> QWidget* {
                                                       return new NewGroupDetailsScreen(request.container,
                                                                                        request.router);
                                                     }};

}  // namespace

NewGroupDetailsForm::NewGroupDetailsForm(ProviderContainer& container, Params params, QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
  const bool dialog = params_.inDialog;
  setObjectName(QStringLiteral("newGroup.details"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  // The name, the count and the button stay; the members scroll between them.
  auto* content = new QWidget(this);
  auto* column = new QVBoxLayout(content);
  const int side = dialog ? 16 : 24;
  column->setContentsMargins(side, dialog ? 20 : 24, side, dialog ? 16 : 24);
  column->setSpacing(0);

  name_ = new TlTextField(content);
  name_->setLabel(AppLocalizations::ofOrEnglish(this).groupForms().groupName());
  name_->setSize(dialog ? TlTextFieldSize::medium : TlTextFieldSize::large);
  name_->setAutofocus(true);
  name_->setKey(QStringLiteral("newGroup.name"));
  // The same limit as ApiGroupRepository::titleMaxCodePoints, also 64. The two have to change
  // together, or the field would take longer titles than that limit names.
  new LineEditFormatting(name_->editor(), std::make_shared<TextLengthLimitFormatter>(64));
  name_->setOnChanged([this](const QString&) {
    // An error set by the last attempt disappears with the first edit. Only the field is updated
    // here; a full render() on each keystroke is not needed.
    if (!nameError_) return;
    nameError_.reset();
    name_->setError(std::nullopt);
  });
  // Submitting from the keyboard takes the same path as the button, including its guard against a
  // second request.
  name_->setOnSubmitted([this](const QString&) { create(); });
  column->addWidget(name_);

  bannerSlot_ = new QVBoxLayout;
  bannerSlot_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(bannerSlot_);

  column->addSpacing(16);
  count_ = new TlText(QString(), TalvioTypography::small(), ColorRole::inkMuted, content);
  count_->setKey(QStringLiteral("newGroup.memberCount"));
  column->addWidget(count_);
  column->addSpacing(dialog ? 4 : 8);

  members_ = new TlVirtualList(content);
  members_->setObjectName(QStringLiteral("newGroup.members"));
  if (dialog) members_->setSurface(std::nullopt);
  members_->setDelegate({.build = [this](const QString& key) { return memberRow(key); }});
  column->addWidget(members_, 1);

  // Made without a parent, because the two layouts place it differently: in a footer for the
  // dialog, under the members for the screen.
  create_ = new TlButton(
      AppLocalizations::ofOrEnglish(this).groupForms().createGroup(), [this] { create(); }, TlButtonVariant::primary,
      dialog ? TlButtonSize::desktop : TlButtonSize::large);
  create_->setKey(QStringLiteral("newGroup.create"));
  if (dialog) {
    outer->addWidget(content, 1);
    outer->addWidget(PeopleSurface::divider(this));
    auto* footer = new QWidget(this);
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(16, 12, 16, 12);
    buttons->addStretch(1);
    // Exists only in the dialog; on the screen the top bar leads back. That is why render() tests
    // the pointer, and it is also render() that gives the button its handler.
    back_ = new TlButton(AppLocalizations::ofOrEnglish(this).groups().back(), {}, TlButtonVariant::secondary,
                         TlButtonSize::desktop, footer);
    back_->setKey(QStringLiteral("newGroup.backToMembers"));
    buttons->addWidget(back_);
    create_->setParent(footer);
    buttons->addWidget(create_);
    outer->addWidget(footer);
  } else {
    column->addSpacing(16);
    create_->setParent(content);
    create_->setFullWidth(true);
    column->addWidget(create_);
    outer->addWidget(content, 1);
  }

  // Listening comes last because render() uses the widgets made above. The constructor does not
  // fill in the count or the rows itself; that waits for a listener to call render(). The user id
  // and the profile are watched too, since they decide who is filtered out and what the own row
  // shows.
  lifetime_ += container_.listen(
      peopleSelectionProvider(kScope), [this](const QList<Person>&) { render(); }, true);
  lifetime_ +=
      container_.listen(currentUserIdProvider, [this](const AsyncValue<std::optional<QString>>&) { render(); });
  lifetime_ += container_.listen(myProfileProvider, [this](const AsyncValue<Person>&) { render(); });
}

QWidget* NewGroupDetailsForm::memberRow(const QString& key) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const TlPersonRowDensity density = params_.inDialog ? TlPersonRowDensity::compact : TlPersonRowDensity::dense;
  // Tested before the search in chosen_, so this key must never equal a person's id.
  if (key == kNewGroupMeKey) {
    const AsyncValue<Person> profile = container_.read(myProfileProvider);
    TlPersonRowConfig mine;
    mine.name = texts.groups().you();
    // Until the profile has loaded the avatar gets an empty name, but the row is there from the
    // start.
    mine.avatarName = profile.valueOrNull() ? profile.valueOrNull()->name : QString();
    auto* owner = new TlText(texts.groups().owner(), TalvioTypography::small(), ColorRole::inkMuted);
    mine.trailing = owner;
    mine.semanticsExtra = texts.groups().owner();
    mine.density = density;
    mine.background = QColor(Qt::transparent);
    auto* myRow = new TlPersonRow(std::move(mine));
    myRow->setKey(QStringLiteral("newGroup.member.me"));
    return myRow;
  }
  const auto at = std::find_if(chosen_.begin(), chosen_.end(), [&](const Person& person) { return person.id == key; });
  // A key without a person still yields a widget, so the list does not receive a null row.
  if (at == chosen_.end()) return new QWidget;
  TlPersonRowConfig config;
  config.name = displayPersonName(at->name, texts);
  config.density = density;
  config.background = QColor(Qt::transparent);
  auto* row = new TlPersonRow(std::move(config));
  row->setKey(QStringLiteral("newGroup.member.") + at->id);
  return row;
}

// Brings the widgets in line with the selection and with nameError_, error_ and creating_. Callers
// change those fields first and then call this; it can be repeated at will, since it sets each
// part anew.
void NewGroupDetailsForm::render() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const QList<Person> selected = container_.read(peopleSelectionProvider(kScope));
  const AsyncValue<std::optional<QString>> me = container_.read(currentUserIdProvider);
  // Two layers are folded into one here: the value may not have loaded, or it may have loaded and
  // hold no id. Either way nobody is filtered out below.
  const std::optional<QString> myId = me.valueOrNull() ? *me.valueOrNull() : std::nullopt;
  QList<Person> chosen;
  for (const Person& person : selected) {
    if (!myId || person.id != *myId) chosen.append(person);
  }
  // The signed-in user is left out of chosen and added back as one. With four people selected, one
  // of them the user, chosen holds three and the count says four.
  count_->setText(texts.chatHeaderMembers(static_cast<int>(chosen.size()) + 1));

  // Stored before the keys are set, because memberRow looks people up in chosen_ when the list
  // asks for a row.
  chosen_ = chosen;
  QStringList keys{kNewGroupMeKey};
  for (const Person& person : chosen) keys.append(person.id);
  members_->setKeys(keys);
  // Names and the own profile may have changed: the kept rows are built again.
  members_->updateKeys(keys);

  name_->setError(nameError_);
  clearLayout(bannerSlot_);
  // The old banner went with the contents of the slot, so the pointer must not be kept.
  banner_ = nullptr;
  if (error_) {
    bannerSlot_->addSpacing(16);
    banner_ = new TlBanner(TlBannerTone::danger, *error_);
    banner_->setObjectName(QStringLiteral("newGroup.error"));
    bannerSlot_->addWidget(banner_);
  }
  create_->setBusy(creating_);
  if (back_) {
    // During a request the button has no handler, so it cannot swap the form away before the
    // answer arrives.
    back_->setOnPressed(creating_ ? std::function<void()>() : [this] {
      if (params_.onBack) params_.onBack();
    });
  }
}

void NewGroupDetailsForm::create() {
  if (creating_) return;
  const QString title = name_->text().trimmed();
  // The trimmed title is what is checked and what is sent. An invalid one returns before creating_
  // is set, so the user can correct it and try again.
  if (const auto invalid = titleInputError(title, AppLocalizations::ofOrEnglish(this))) {
    nameError_ = invalid;
    render();
    return;
  }
  // Set before the request starts: a second press or submit then stops at the check above, and
  // render() shows the button as busy.
  creating_ = true;
  nameError_.reset();
  error_.reset();
  render();
  const QStringList ids = container_.read(peopleSelectionProvider(kScope).notifier())->ids();
  auto creating =
      createGroupAndWait(container_.read(groupRepositoryProvider), container_.read(chatRepositoryProvider), ids, title);
  // The callback uses this form, so the task is tied to lifetime_ and not left to run on its own.
  lifetime_.run(std::move(creating), [this](Result<Chat> result) {
    creating_ = false;
    if (const auto* ok = result.ok()) {
      // Has to come before onCreated, which may close the dialog or leave the screen and take this
      // form with it. Nothing of the form is touched after that call.
      render();
      if (params_.onCreated) params_.onCreated(ok->value.id);
      return;
    }
    // A failure is split into a message at the name field and one for the banner. Both fields are
    // assigned, so a message from an earlier attempt does not linger.
    const NewGroupFailure failure = newGroupFailure(result.err()->failure, AppLocalizations::ofOrEnglish(this));
    nameError_ = failure.nameError;
    error_ = failure.error;
    render();
  });
}

NewGroupMembersScreen::NewGroupMembersScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : QWidget(parent), router_(router) {
  setObjectName(QStringLiteral("newGroup.membersScreen"));
  // Read once while building and captured by the listener below, so the screen keeps the layout it
  // was made with.
  const bool twoPane = WidthClassContext::isTwoPane(*this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new TlTopBar(
      {.title = AppLocalizations::ofOrEnglish(this).groupForms().addPeople(), .showBack = !twoPane, .divider = true},
      {}, this);
  bar->setOnBack([this] {
    // Without this check, back on a screen with nothing beneath it would try to pop the last page.
    if (router_.canPop()) router_.pop();
  });
  column->addWidget(bar);
  column->addWidget(new PeoplePickerView(
                        container, {.scope = kScope, .showFooter = false, .dense = twoPane, .autofocus = false}, this),
                    1);
  // Made once and reused, while the footer around it is built again with each change of the
  // selection.
  next_ = new TlButton(
      AppLocalizations::ofOrEnglish(this).groups().next(), [this] { (void)router_.push(AppRoutes::newGroupDetails); },
      TlButtonVariant::primary, twoPane ? TlButtonSize::desktop : TlButtonSize::large);
  next_->setKey(QStringLiteral("newGroup.next"));
  auto* slot = new QVBoxLayout;
  slot->setContentsMargins(0, 0, 0, 0);
  column->addLayout(slot);
  lifetime_ += container.listen(
      peopleSelectionProvider(kScope),
      [this, slot, twoPane](const QList<Person>& chosen) {
        // The button outlives the footer it sits in.
        next_->setParent(this);
        clearLayout(slot);
        // With nobody chosen the button gets an empty handler, so the details cannot be reached
        // without at least one person.
        next_->setOnPressed(chosen.isEmpty() ? std::function<void()>()
                                             : [this] { (void)router_.push(AppRoutes::newGroupDetails); });
        auto* footer = new TlPeoplePickerFooter(static_cast<int>(chosen.size()), {next_}, twoPane, true);
        slot->addWidget(new TlBottomBarSlot(footer, this));
        // Qt hides a widget when its parent changes, so the reused button must be shown again
        // after each move.
        next_->show();
      },
      true);
}

NewGroupDetailsScreen::NewGroupDetailsScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("newGroup.detailsScreen"));
  const bool twoPane = WidthClassContext::isTwoPane(*this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new TlTopBar(
      {.title = newGroupTitle(AppLocalizations::ofOrEnglish(this)), .showBack = !twoPane, .divider = true}, {}, this);
  // The callbacks keep a plain pointer, so the router has to outlive this screen.
  AppRouter* routerPtr = &router;
  bar->setOnBack([routerPtr] {
    if (routerPtr->canPop()) routerPtr->pop();
  });
  column->addWidget(bar);
  // Keeps the selection alive while this page shows.
  lifetime_ += container.listen(peopleSelectionProvider(kScope), [](const QList<Person>&) {});
  NewGroupDetailsForm::Params params;
  // onBack stays unset, because the form builds its back button only for the dialog.
  params.inDialog = false;
  params.onCreated = [routerPtr](const QString& chatId) { routerPtr->go(AppRoutes::chat(chatId)); };
  column->addWidget(new NewGroupDetailsForm(container, std::move(params), this), 1);
}

// Shows both steps in one dialog and returns the new chat's id, or nothing when the dialog was
// closed without creating a group. The container and the opener's texts are held by pointer and
// must outlive the dialog.
QCoro::Task<std::optional<QString>> showNewGroupDialog(QWidget* opener, ProviderContainer& container) {
  ProviderContainer* containerPtr = &container;
  const AppLocalizations* openerTexts = &AppLocalizations::ofOrEnglish(opener);
  auto showing = showTlFramedDialog(opener, [containerPtr, openerTexts]() -> QWidget* {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("newGroup.dialog"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // The route is looked up on closing, not now: the holder is still being built and does not sit
    // in a route yet.
    auto close = [holder](QVariant result) {
      if (TlModalRoute* route = TlModalRoute::of(holder)) route->close(std::move(result));
    };
    auto showStep = std::make_shared<std::function<void(bool)>>();
    // The function has to reach itself to switch steps. Capturing itself strongly would make a
    // cycle that is never freed, so it holds a weak pointer and the owner is the connection made
    // at the end.
    std::weak_ptr<std::function<void(bool)>> weakStep = showStep;
    *showStep = [holder, column, close, containerPtr, weakStep, openerTexts](bool details) {
      // The shown step is cleared and the next one built from scratch, so a name typed in the
      // details is not kept when going back.
      clearLayout(column);
      auto step = [weakStep](bool next) {
        if (auto f = weakStep.lock()) (*f)(next);
      };
      QWidget* child = nullptr;
      PeopleDialogFrame::Params frame{
          .keyPrefix = kScope, .title = newGroupTitle(*openerTexts), .onClose = [close] { close({}); }};
      if (details) {
        NewGroupDetailsForm::Params params;
        params.inDialog = true;
        params.onBack = [step] { step(false); };
        params.onCreated = [close](const QString& chatId) { close(chatId); };
        child = new NewGroupDetailsForm(*containerPtr, std::move(params));
        frame.onBack = [step] { step(false); };
      } else {
        auto* cancel = new TlButton(
            openerTexts->groups().cancel(), [close] { close({}); }, TlButtonVariant::secondary, TlButtonSize::desktop);
        cancel->setKey(QStringLiteral("newGroup.cancel"));
        auto* next = new TlButton(
            openerTexts->groups().next(), [step] { step(true); }, TlButtonVariant::primary, TlButtonSize::desktop);
        next->setKey(QStringLiteral("newGroup.next"));
        const std::function<void()> goNext = [step] { step(true); };
        // The listener below answers to later changes, so the present selection is checked here
        // once. Coming back from the details with people chosen leaves the button usable.
        if (containerPtr->read(peopleSelectionProvider(kScope)).isEmpty()) next->setOnPressed({});
        auto* picker = new PeoplePickerView(
            *containerPtr,
            {.scope = kScope, .actions = {cancel, next}, .showFooter = true, .dense = true, .autofocus = true});
        // The button belongs to the widgets of this step and can be gone when the selection
        // changes.
        QPointer<TlButton> nextGuard(next);
        auto subscription = std::make_shared<ProviderSubscription>(
            containerPtr->listen(peopleSelectionProvider(kScope), [nextGuard, goNext](const QList<Person>& chosen) {
              if (nextGuard) nextGuard->setOnPressed(chosen.isEmpty() ? std::function<void()>() : goNext);
            }));
        // Ends the subscription together with the picker; otherwise each return to this step would
        // leave one more listener behind. It is shared because the connected lambda has to hold
        // it.
        QObject::connect(picker, &QObject::destroyed, [subscription] { subscription->close(); });
        child = picker;
        frame.height = 600;
      }
      auto* dialog = new PeopleDialogFrame(std::move(frame), child, holder);
      dialog->setObjectName(details ? QStringLiteral("newGroup.dialog.details")
                                    : QStringLiteral("newGroup.dialog.members"));
      column->addWidget(dialog);
    };
    (*showStep)(false);
    // This lambda does nothing but own showStep, which therefore lives as long as the holder. Once
    // it is gone, the weak pointers no longer lock and a late step call has no effect.
    QObject::connect(holder, &QObject::destroyed, [showStep] {});
    return holder;
  });
  const QVariant result = co_await std::move(showing);
  // Cancelling and closing hand over an empty QVariant, creating hands over a QString. The type
  // alone tells them apart, so onCreated must go on passing the id as a QString.
  if (result.typeId() != QMetaType::QString) co_return std::nullopt;
  co_return result.toString();
}

QCoro::Task<> openNewGroup(QWidget* context, ProviderContainer& container, AppRouter& router) {
  // The dialog can stay open for long, so the router may be gone by the time the await returns.
  QPointer<AppRouter> routerGuard(&router);
  // Without a context, or in a single pane, the flow is pushed as a route and this task ends
  // without waiting for it; the details screen opens the chat itself.
  if (context && WidthClassContext::isTwoPane(*context)) {
    auto showing = showNewGroupDialog(context, container);
    const std::optional<QString> chatId = co_await std::move(showing);
    // A dialog closed without a new group leaves the user where they were.
    if (chatId && routerGuard) routerGuard->go(AppRoutes::chat(*chatId));
    co_return;
  }
  (void)router.push(AppRoutes::newGroup);
}

}  // namespace talvio
