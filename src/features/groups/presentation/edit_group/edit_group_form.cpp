/*
 * Lets an administrator rename a group and set two admin-only switches, either on a page of its
 * own or inside a framed dialog. Both hosts take the chat from openChatProvider, show the form
 * only to an administrator and pass later versions of the chat to the open form, while what the
 * user has typed stays there. Saving compares the entries with the latest chat, sends the rename
 * before the settings, and ends in onSaved or in an error on the name field.
 */
#include "features/groups/presentation/edit_group/edit_group_form.h"

#include "core/theme/talvio_icons.h"
#include "core/domain/text_length_limit_formatter.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/layout_clearing.h"
#include "core/widgets/line_edit_formatting.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_framed_dialog.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_list_section.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_switch_row.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_text_field.h"
#include "core/widgets/tl_top_bar.h"
#include "features/chats/application/chat_providers.h"
#include "features/groups/application/group_actions.h"
#include "features/groups/application/group_forms.h"
#include "features/messages/application/conversation_state.h"
#include "features/people/presentation/people_dialog_frame.h"
#include "l10n/app_localizations.h"
#include "l10n/group_texts.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvio {

namespace {

const ScreenRegistration editGroupRegistration{"editGroup", [](const ScreenRequest& request) -> QWidget* {
                                                 return new EditGroupScreen(
                                                     request.container, request.router,
                                                     request.state.pathParameter(QStringLiteral("chatId")));
                                               }};

// Null when the chat is not a group, so callers test the pointer before they read a title or a
// role.
const GroupChatKind* groupOf(const Chat& chat) { return chat.kind.as<GroupChatKind>(); }

// False for a missing chat, for a chat that is not a group, and for a member whose role is not
// administrator. The page and the dialog both decide by this one test.
bool mayEdit(const std::optional<Chat>& chat) {
  if (!chat) return false;
  const GroupChatKind* group = groupOf(*chat);
  return group && group->myRole.isAdministrator();
}

}  // namespace

EditGroupForm::EditGroupForm(ProviderContainer& container, Params params, QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
  // Whether onCancel is set picks the layout: with it the form gets tighter margins, autofocus,
  // the avatar beside the name and a Cancel button. A page host has to leave it empty.
  const bool dialog = bool(params_.onCancel);
  const GroupChatKind* group = groupOf(params_.chat);
  const QString title = group ? group->title : QString();
  onlyAdminsPin_ = group ? group->onlyAdminsCanPin : false;
  onlyAdminsAdd_ = group ? group->onlyAdminsCanAddMembers : true;

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(dialog ? 16 : 24, dialog ? 20 : 24, dialog ? 16 : 24, dialog ? 20 : 24);
  column->setSpacing(16);
  outer->addLayout(column, 1);

  name_ = new TlTextField(this);
  name_->setLabel(AppLocalizations::ofOrEnglish(this).groupForms().groupName());
  name_->setSize(dialog ? TlTextFieldSize::medium : TlTextFieldSize::large);
  name_->setAutofocus(dialog);
  name_->setKey(QStringLiteral("editGroup.name"));
  name_->setText(title);
  new LineEditFormatting(name_->editor(), std::make_shared<TextLengthLimitFormatter>(64));
  // Drops the error at the first edit after a failed save. It touches the field alone, because
  // render() would also rebuild the switch rows on a keystroke.
  name_->setOnChanged([this](const QString&) {
    if (!error_) return;
    error_.reset();
    name_->setError(std::nullopt);
  });
  // Submitting the field takes the same path as the button, so save() itself has to guard against
  // a second start.
  name_->setOnSubmitted([this](const QString&) { save(); });
  if (dialog) {
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(new TlAvatar(title, TlAvatarSize::xl, true, false, this));
    row->addWidget(name_, 1);
    column->addLayout(row);
  } else {
    column->addWidget(new TlAvatar(title, TlAvatarSize::xxl, true, false, this), 0, Qt::AlignHCenter);
    column->addWidget(name_);
  }
  // A lasting container for rows that come and go. It needs its layout from the start, since
  // buildSwitches() reaches the rows through layout() and clears them there.
  switches_ = new QWidget(this);
  auto* switchColumn = new QVBoxLayout(switches_);
  switchColumn->setContentsMargins(0, 0, 0, 0);
  column->addWidget(switches_);

  save_ = new TlButton(
      AppLocalizations::ofOrEnglish(this).groupForms().saveChanges(), [this] { save(); }, TlButtonVariant::primary,
      dialog ? TlButtonSize::desktop : TlButtonSize::large, this);
  save_->setKey(QStringLiteral("editGroup.save"));
  if (dialog) {
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 0, 16, 16);
    actions->addStretch(1);
    auto* cancel = new TlButton(AppLocalizations::ofOrEnglish(this).groups().cancel(), params_.onCancel,
                                TlButtonVariant::secondary, TlButtonSize::desktop, this);
    cancel->setKey(QStringLiteral("editGroup.cancel"));
    actions->addWidget(cancel);
    actions->addWidget(save_);
    outer->addLayout(actions);
  } else {
    column->addStretch(1);
    save_->setFullWidth(true);
    column->addWidget(save_);
    auto* caption = new TlText(AppLocalizations::ofOrEnglish(this).groupForms().editOnlyLeaders(),
                               TalvioTypography::small(), ColorRole::inkMuted, this);
    caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption);
  }
  buildSwitches();
}

// Changes the local choice only; nothing is sent before save(). The row takes its value when it is
// constructed, so showing the new one means building the rows again.
void EditGroupForm::setOnlyAdminsPin(bool value) {
  onlyAdminsPin_ = value;
  buildSwitches();
}

void EditGroupForm::setOnlyAdminsAdd(bool value) {
  onlyAdminsAdd_ = value;
  buildSwitches();
}

// Replaces both rows with new ones made from the current fields. During a save the callbacks stay
// empty, so the rows cannot change a choice that is already on its way.
void EditGroupForm::buildSwitches() {
  auto* layout = switches_->layout();
  clearLayout(layout);
  std::function<void(bool)> onPin;
  std::function<void(bool)> onAdd;
  if (!saving_) {
    onPin = [this](bool value) { setOnlyAdminsPin(value); };
    onAdd = [this](bool value) { setOnlyAdminsAdd(value); };
  }
  auto* pin =
      new TlSwitchRow(AppLocalizations::ofOrEnglish(this).groupForms().onlyAdminsPin(),
                      AppLocalizations::ofOrEnglish(this).groupForms().onlyAdminsPinOff(), onlyAdminsPin_, onPin);
  pin->setObjectName(QStringLiteral("editGroup.onlyAdminsPin"));
  auto* add =
      new TlSwitchRow(AppLocalizations::ofOrEnglish(this).groupForms().onlyAdminsAdd(),
                      AppLocalizations::ofOrEnglish(this).groupForms().onlyAdminsAddOff(), onlyAdminsAdd_, onAdd);
  add->setObjectName(QStringLiteral("editGroup.onlyAdminsAdd"));
  layout->addWidget(new TlListSection({pin, add}));
}

// Brings the field, the button and the rows in line with error_ and saving_; save() calls it after
// it has changed either of them.
void EditGroupForm::render() {
  name_->setError(error_);
  name_->setFieldEnabled(!saving_);
  save_->setBusy(saving_);
  buildSwitches();
}

void EditGroupForm::save() {
  if (saving_) return;
  // The trimmed text is what gets checked, compared and sent, so "  Team " counts as "Team".
  const QString title = name_->text().trimmed();
  // An invalid title stops here with saving_ still false, so the form stays open for editing and
  // shows the reason on the field.
  if (const auto invalid = titleInputError(title, AppLocalizations::ofOrEnglish(this))) {
    error_ = invalid;
    render();
    return;
  }
  // Read at save time, not when the form opened: setChat() may have brought a newer chat, and the
  // plan must be measured against that one.
  const GroupChatKind* group = groupOf(params_.chat);
  if (!group) return;
  // The plan carries the changes only. With "Team" renamed to "Crew" and both switches untouched,
  // it holds a title, and the settings request below is skipped.
  const EditGroupPlan plan = editGroupPlan(*group, title, onlyAdminsAdd_, onlyAdminsPin_);
  // Nothing to change counts as success: the host closes as after a real save, without a request.
  if (plan.nothing()) {
    if (params_.onSaved) params_.onSaved();
    return;
  }
  saving_ = true;
  error_.reset();
  render();
  auto actions = container_.read(groupActionsProvider);
  const QString chatId = params_.chat.id;
  // Captures nothing and takes its inputs by value. A coroutine keeps its parameters in its own
  // frame, whereas captures would sit in the lambda object, which is gone once save() returns.
  auto run = [](std::shared_ptr<GroupActions> actions, QString chatId,
                EditGroupPlan plan) -> QCoro::Task<Result<void>> {
    Result<void> result = Ok{};
    // The rename goes first, and a failure there keeps the settings from being sent. If the
    // settings fail after it, that error is reported and the rename is not taken back.
    if (plan.title) {
      auto renaming = actions->rename(chatId, *plan.title);
      result = co_await std::move(renaming);
    }
    if (result.ok() && (plan.onlyAdminsCanAddMembers || plan.onlyAdminsCanPin)) {
      auto setting = actions->setGroupSettings(chatId, plan.onlyAdminsCanAddMembers, plan.onlyAdminsCanPin);
      result = co_await std::move(setting);
    }
    co_return result;
  };
  // On success saving_ stays true, so no second save can start while the host closes the form.
  // Only a failure unlocks it again for another try.
  lifetime_.run(run(actions, chatId, plan), [this](Result<void> result) {
    if (result.ok()) {
      if (params_.onSaved) params_.onSaved();
      return;
    }
    saving_ = false;
    error_ = editGroupFailure(result.err()->failure, AppLocalizations::ofOrEnglish(this));
    render();
  });
}

// Keeps one bar and one body below it. Each loaded value of the chat decides the body, so the page
// follows a change of role or the loss of the chat while it is open.
EditGroupScreen::EditGroupScreen(ProviderContainer& container, AppRouter& router, QString chatId, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("editGroup.screen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new TlTopBar(
      {.title = AppLocalizations::ofOrEnglish(this).groups().editGroup(), .showBack = true, .divider = true}, {}, this);
  AppRouter* routerPtr = &router;
  bar->setOnBack([routerPtr] {
    if (routerPtr->canPop()) routerPtr->pop();
  });
  column->addWidget(bar);
  ProviderContainer* containerPtr = &container;
  lifetime_ += container.listen(
      openChatProvider(chatId),
      [this, column, containerPtr, routerPtr](const AsyncValue<std::optional<Chat>>& value) {
        const std::optional<Chat>* chat = value.valueOrNull();
        // A value that is missing or still loading leaves the present body alone, so a reload does
        // not throw away a half-typed name.
        if (!chat || value.isLoading()) return;
        enum class Shown { form, notAllowed, gone };
        // A plain member of a group fails mayEdit() but has a group kind, which gives notAllowed;
        // an empty chat or one that is not a group gives gone.
        const Shown next = mayEdit(*chat) ? Shown::form : (*chat && groupOf(**chat)) ? Shown::notAllowed : Shown::gone;
        // The open form is kept and only its chat is replaced, since a new form would lose the
        // user's entries.
        if (next == Shown::form && form_) {
          form_->setChat(**chat);
          return;
        }
        if (body_) {
          column->removeWidget(body_);
          // Deletion is deferred, so code of the old body that is still on the call stack can
          // finish. Both pointers are cleared because the form, when shown, is the body.
          body_->deleteLater();
          body_ = nullptr;
          form_ = nullptr;
        }
        if (next == Shown::form) {
          EditGroupForm::Params params;
          params.chat = **chat;
          params.onSaved = [routerPtr] {
            if (routerPtr->canPop()) routerPtr->pop();
          };
          form_ = new EditGroupForm(*containerPtr, std::move(params), this);
          body_ = form_;
        } else if (next == Shown::notAllowed) {
          body_ = new TlFullScreenState({.icon = tlIcon("lock"),
                                         .title = AppLocalizations::ofOrEnglish(this).groupForms().cannotEdit(),
                                         .body = AppLocalizations::ofOrEnglish(this).groupForms().editOnlyLeaders(),
                                         .tone = TlStateTone::brand},
                                        nullptr, this);
          body_->setObjectName(QStringLiteral("editGroup.notAllowed"));
        } else {
          body_ = new TlFullScreenState({.icon = tlIcon("users"),
                                         .title = AppLocalizations::ofOrEnglish(this).groups().notAvailableTitle(),
                                         .body = AppLocalizations::ofOrEnglish(this).groups().notAvailableBody(),
                                         .tone = TlStateTone::brand},
                                        nullptr, this);
        }
        column->addWidget(body_, 1);
      },
      true);
}

// Reads the chat once up front and returns without a dialog when it is not loaded, is missing or
// may not be edited. The container must outlive the dialog, as the builder keeps a pointer to it.
QCoro::Task<> showEditGroupDialog(QWidget* context, ProviderContainer& container, QString chatId) {
  const AsyncValue<std::optional<Chat>> value = container.read(openChatProvider(chatId));
  const std::optional<Chat> chat = value.valueOrNull() ? *value.valueOrNull() : std::nullopt;
  if (!mayEdit(chat)) co_return;
  ProviderContainer* containerPtr = &container;
  const AppLocalizations* openerTexts = &AppLocalizations::ofOrEnglish(context);
  auto showing = showTlFramedDialog(context, [containerPtr, chat, chatId, openerTexts]() -> QWidget* {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // The route is looked up when close runs, because the holder is not yet part of one while this
    // builder is still making it.
    auto close = [holder] {
      if (TlModalRoute* route = TlModalRoute::of(holder)) route->close();
    };
    EditGroupForm::Params params;
    params.chat = *chat;
    params.onSaved = close;
    params.onCancel = close;
    auto* form = new EditGroupForm(*containerPtr, std::move(params));
    auto* frame = new PeopleDialogFrame(
        {.keyPrefix = QStringLiteral("editGroup"), .title = openerTexts->groups().editGroup(), .onClose = close}, form,
        holder);
    frame->setObjectName(QStringLiteral("editGroup.dialog"));
    column->addWidget(frame);
    // The dialog goes as soon as the person may no longer edit this group.
    QPointer<EditGroupForm> formGuard(form);
    // The handler connected below shares ownership of this subscription. That keeps it listening
    // while the holder exists and closes it when the holder is destroyed.
    auto watching = std::make_shared<ProviderSubscription>(
        containerPtr->listen(openChatProvider(chatId), [formGuard, close](const AsyncValue<std::optional<Chat>>& next) {
          const std::optional<Chat>* now = next.valueOrNull();
          // Without a value nothing is known about the role, so the dialog stays open.
          if (!now || !formGuard) return;
          if (!mayEdit(*now)) {
            close();
            return;
          }
          formGuard->setChat(**now);
        }));
    QObject::connect(holder, &QObject::destroyed, [watching] { watching->close(); });
    return holder;
  });
  co_await std::move(showing);
}

}  // namespace talvio
