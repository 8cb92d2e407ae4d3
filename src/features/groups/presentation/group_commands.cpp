/*
 * Carries out what a user does with a group or one of its members, from leaving and muting to the
 * menu on a member. The longer commands are coroutines: they ask where needed, await an actions
 * object taken from the container, then show a note or move the router. A widget can disappear
 * during an await, so they hold it in a QPointer and test it before using it again. The window's
 * width decides between dialogs, menus and the details pane on one side and pages and a bottom
 * sheet on the other.
 */
#include "features/groups/presentation/group_commands.h"

#include "core/theme/talvio_icons.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/width_class.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/utils/clock.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_context_menu.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_mute_choice.h"
#include "core/widgets/tl_opener_notes.h"
#include "features/chats/application/chat_list_providers.h"
#include "features/chats/application/chat_providers.h"
#include "features/groups/add_members/add_members_flow.h"
#include "features/groups/application/group_actions.h"
#include "features/groups/application/group_commands_logic.h"
#include "features/groups/application/group_providers.h"
#include "features/groups/presentation/edit_group/edit_group_form.h"
#include "features/groups/presentation/members/group_members_screen.h"
#include "features/groups/presentation/widgets/group_widgets.h"
#include "features/messages/application/conversation_state.h"
#include "features/people/application/current_user_provider.h"
#include "l10n/app_localizations.h"

#include <QPointer>
#include <QWidget>

namespace talvio {

namespace {

// Takes what is loaded at this moment and does not wait; without a value the caller gets an empty
// list.
QList<GroupMemberView> viewsOf(ProviderContainer& container, const QString& chatId) {
  const AsyncValue<QList<GroupMemberView>> views = container.read(groupMemberViewsProvider(chatId));
  return views.valueOrNull() ? *views.valueOrNull() : QList<GroupMemberView>{};
}

// Folds two cases into one: no value available, and a value that is itself empty.
std::optional<QString> myIdOf(ProviderContainer& container) {
  const AsyncValue<std::optional<QString>> me = container.read(currentUserIdProvider);
  return me.valueOrNull() ? *me.valueOrNull() : std::nullopt;
}

QString memberChoiceIcon(MemberChoice choice) {
  switch (choice) {
    case MemberChoice::viewProfile:
      return tlIcon("user");
    case MemberChoice::sendMessage:
      return tlIcon("message-circle");
    case MemberChoice::makeAdmin:
      return tlIcon("shield");
    case MemberChoice::removeAdmin:
      return tlIcon("shield-off");
    case MemberChoice::remove:
      return tlIcon("user-minus");
  }
  // Reached only by a number outside the enum's list, which is possible in principle because the
  // choice is cast back from an int.
  return {};
}

// Both conditions must hold. A two-pane window 1100 wide still gives false, and the profile then
// opens as a page.
bool detailsPaneFitsFor(const QWidget* view) {
  if (!view) return false;
  const QWidget* window = view->window();
  return WidthClassContext::isTwoPane(*view) && window && window->width() >= 1120;
}

}  // namespace

// Does nothing without a widget or a text, so callers can pass an optional note straight on.
void showGroupNote(QWidget* context, const std::optional<QString>& text) {
  if (!context || !text) return;
  // A newer note replaces the one on screen: queued behind it, it would tell of
  // an action long after the user moved on.
  if (SnackBarMessenger* messenger = SnackBarMessenger::of(context)) {
    messenger->hideCurrentSnackBar();
    messenger->showSnackBar(SnackBar{*text});
  }
}

// True only when the group was really left; a refusal, a vanished widget and a failed request all
// give false. The chat is taken by value because it is needed after the awaits, while the
// container is a reference and must outlive the task.
QCoro::Task<bool> confirmLeaveGroup(QWidget* context, ProviderContainer& container, AppRouter& router, Chat chat) {
  QPointer<QWidget> view(context);
  QPointer<AppRouter> routerGuard(&router);
  SnackBarMessenger* messenger = context ? SnackBarMessenger::of(context) : nullptr;
  // Taken before the first await. Leaving moves the router away from this view, so the note is
  // shown on the messenger's host, which may still be there when the opener is not.
  QPointer<QWidget> noteHost(messenger ? messenger->host() : nullptr);
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(context);
  const QString title = chatTitleOf(chat);
  const QString body = leaveGroupBody(viewsOf(container, chat.id), myIdOf(container), texts);
  auto asking =
      showTlKeyedConfirmDialog(context, texts.leaveGroupTitle(title), body, texts.groups().leaveGroupConfirm(),
                               QStringLiteral("leaveGroup.confirm"), QStringLiteral("leaveGroup.cancel"), true);
  const bool confirmed = co_await std::move(asking);
  // If the widget vanished while the question was open, even a yes is dropped and no request is
  // sent.
  if (!confirmed || !view) co_return false;
  auto pane = container.read(detailsPaneProvider.notifier());
  auto leaving = container.read(groupActionsProvider)->leave(chat.id);
  const Result<void> result = co_await std::move(leaving);
  // The opener is not tested here: the group has been left, so the pane and the route must move on
  // whether or not that widget still exists.
  if (result.ok()) {
    pane->close();
    if (routerGuard) routerGuard->go(AppRoutes::chats);
    if (noteHost) showGroupNote(noteHost, texts.leaveGroupDone(title));
    co_return true;
  }
  if (noteHost) showGroupNote(noteHost, failureNote(result.err()->failure, texts.groups().leaveGroupFailed(), texts));
  co_return false;
}

// Offers what the signed-in user may do with a member and carries out the pick. onLeave runs
// before the app moves to a profile or a chat, and position is in global coordinates, like the
// fallback computed below.
QCoro::Task<> openGroupMember(QWidget* context, ProviderContainer& container, AppRouter& router, QString chatId,
                              GroupMemberView view, std::function<void()> onLeave, std::optional<QPoint> position) {
  if (view.isMe) co_return;
  QPointer<QWidget> guard(context);
  QPointer<AppRouter> routerGuard(&router);
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(context);
  const AsyncValue<std::optional<Chat>> chatValue = container.read(openChatProvider(chatId));
  const std::optional<Chat> chat = chatValue.valueOrNull() ? *chatValue.valueOrNull() : std::nullopt;
  const QList<GroupMemberView> views = viewsOf(container, chatId);
  const QList<MemberChoice> choices = memberChoicesFor(myIdOf(container), chat, views, view);
  const QString userId = view.member.userId;
  ProviderContainer* containerPtr = &container;
  // Used both at once and after an await, so it captures guards and copies, not the raw widget.
  // onLeave comes first and may destroy the widget, which is why the guard is tested after it;
  // with the widget gone, the profile opens through the router.
  auto openProfile = [containerPtr, guard, routerGuard, chatId, userId, onLeave] {
    if (onLeave) onLeave();
    if (guard && detailsPaneFitsFor(guard)) {
      containerPtr->read(detailsPaneProvider.notifier())->showPerson(chatId, userId);
    } else if (routerGuard) {
      (void)routerGuard->push(AppRoutes::person(userId, chatId));
    }
  };
  // An empty menu would be useless, so the click goes straight to the profile.
  if (choices.isEmpty()) {
    openProfile();
    co_return;
  }
  std::vector<TlMenuItem> items;
  for (MemberChoice choice : choices) {
    const MemberMenuEntry entry = memberMenuEntry(choice, texts);
    // The choice travels as an int inside the QVariant and is cast back to the enum after the
    // pick.
    items.push_back(
        TlMenuItem{QVariant(static_cast<int>(choice)), QString(), entry.label, entry.key, entry.destructive});
  }
  std::optional<QVariant> picked;
  if (context && !WidthClassContext::isTwoPane(*context)) {
    // Narrow windows: the actions come up from the bottom as a sheet.
    std::vector<MemberActionsSheet::Entry> entries;
    for (const TlMenuItem& item : items) {
      entries.push_back({item.value, memberChoiceIcon(static_cast<MemberChoice>(item.value.toInt())), item.label,
                         item.key.value_or(QString()), item.destructive});
    }
    const QString name = memberDisplayName(view, texts);
    const QString subtitle = view.person ? view.person->jobTitle : QString();
    ContentBuilder builder = [name, subtitle, entries]() -> QWidget* {
      auto* sheet = new MemberActionsSheet(name, subtitle, entries, {});
      QPointer<MemberActionsSheet> self = sheet;
      // Closing the route with the value is how the pick gets to result() below.
      sheet->setOnChoose([self](const QVariant& value) {
        if (!self) return;
        if (TlModalRoute* route = TlModalRoute::of(self)) route->close(value);
      });
      return sheet;
    };
    auto* route = TlModalRoute::open(context, withOpenerNotes(context, std::move(builder))());
    auto waiting = route->result();
    const QVariant result = co_await std::move(waiting);
    // An invalid QVariant means the sheet closed without a choice, and picked stays empty.
    if (result.isValid()) picked = result;
  } else {
    QPoint at = position.value_or(QPoint());
    // Without a position the menu opens near the top right of the widget. At a width of 500 it
    // starts at x = 264, so the 220 passed below ends at 484, 16 short of the edge.
    if (!position && context) at = context->mapToGlobal(QPoint(context->width() - 236, 8));
    auto menu =
        showTlContextMenu(context, at, std::move(items), texts.memberActionsLabel(memberDisplayName(view, texts)), 220);
    const std::optional<QVariant> chosen = co_await std::move(menu);
    picked = chosen;
  }
  // Ends here when nothing was picked or the widget went away meanwhile, before any action is
  // sent.
  if (!picked || !guard) co_return;
  const auto choice = static_cast<MemberChoice>(picked->toInt());
  const QString name = memberPersonName(view, texts);
  auto actions = container.read(groupActionsProvider);
  switch (choice) {
    case MemberChoice::viewProfile:
      openProfile();
      break;
    // The direct chat is fetched first and the view is left only on success; on failure the user
    // stays where they are and gets a note.
    case MemberChoice::sendMessage: {
      auto pane = container.read(detailsPaneProvider.notifier());
      auto opening = actions->directChatWith(userId);
      const Result<Chat> opened = co_await std::move(opening);
      if (const auto* ok = opened.ok()) {
        if (onLeave) onLeave();
        pane->close();
        if (routerGuard) routerGuard->go(AppRoutes::chat(ok->value.id));
      } else if (guard) {
        showGroupNote(guard, failureNote(opened.err()->failure, texts.groups().didNotWork(), texts));
      }
      break;
    }
    case MemberChoice::makeAdmin:
    // Both role changes share one path and differ in the action and the success text. They are
    // sent without a question, unlike removal below.
    case MemberChoice::removeAdmin: {
      const MemberAction action =
          choice == MemberChoice::makeAdmin ? MemberAction::makeAdmin : MemberAction::removeAdmin;
      auto acting = actions->act(chatId, userId, action);
      const Result<void> result = co_await std::move(acting);
      if (guard) {
        showGroupNote(guard, memberChangeNote(result,
                                              action == MemberAction::makeAdmin ? texts.memberMadeAdmin(name)
                                                                                : texts.memberRemovedAdmin(name),
                                              texts));
      }
      break;
    }
    case MemberChoice::remove: {
      const QString group = chat ? chatTitleOf(*chat) : QString();
      auto asking =
          showTlKeyedConfirmDialog(guard, texts.memberRemoveTitle(name, group), texts.groups().memberRemoveBody(),
                                   texts.groups().memberRemoveConfirm(), QStringLiteral("memberActions.remove.confirm"),
                                   QStringLiteral("memberActions.remove.cancel"), true);
      const bool confirmed = co_await std::move(asking);
      // The widget is tested again because the question was another await; a yes without it
      // removes nobody.
      if (!confirmed || !guard) co_return;
      auto removing = actions->act(chatId, userId, MemberAction::remove);
      const Result<void> result = co_await std::move(removing);
      if (guard) showGroupNote(guard, memberChangeNote(result, texts.memberRemoved(name), texts));
      break;
    }
  }
}

// Unmutes a chat that is muted now, otherwise asks for how long and mutes it. Only a failure shows
// a note.
QCoro::Task<> toggleGroupMute(QWidget* context, ProviderContainer& container, Chat chat) {
  QPointer<QWidget> guard(context);
  auto actions = container.read(chatListActionsProvider);
  Result<void> result = Ok{};
  if (chat.isMutedAt(Clock::current().now())) {
    auto unmuting = actions->unmute(chat.id);
    result = co_await std::move(unmuting);
  } else {
    auto choosing = showTlMuteChoice(context, chatTitleOf(chat));
    const std::optional<MuteDuration> duration = co_await std::move(choosing);
    // No duration means the choice was closed, so the chat stays as it is.
    if (!duration) co_return;
    // Stays empty when the chosen duration has no length, and is passed on like that; this differs
    // from the closed choice above. A length of 3600 seconds becomes 3600000 milliseconds.
    std::optional<std::chrono::milliseconds> length;
    if (const auto seconds = MuteDurations::length(*duration))
      length = std::chrono::duration_cast<std::chrono::milliseconds>(*seconds);
    auto muting = actions->mute(chat.id, length);
    result = co_await std::move(muting);
  }
  if (const Err* err = result.err(); err && guard) {
    const AppLocalizations& texts = AppLocalizations::ofOrEnglish(guard);
    showGroupNote(guard, failureNote(err->failure, texts.groups().changeNotSaved(), texts));
  }
}

// Returns at once: the dialog runs on as a spawned task, so the container must outlive it. Narrow
// windows, or a call without a widget, go to the page instead.
void openEditGroup(QWidget* context, ProviderContainer& container, AppRouter& router, const QString& chatId) {
  if (context && WidthClassContext::isTwoPane(*context)) {
    spawn(showEditGroupDialog(context, container, chatId));
    return;
  }
  router.go(AppRoutes::editGroup(chatId));
}

void openAddMembers(QWidget* context, ProviderContainer& container, AppRouter& router, const QString& chatId) {
  auto launching = launchAddMembers(context, container, router, chatId);
  // The wrapper drops the bool, turning the task into a Task<> for spawn(). The inner task is
  // moved in as a parameter, so it lives in the wrapper's frame and not in the temporary lambda.
  spawn([](QCoro::Task<bool> task) -> QCoro::Task<> { co_await std::move(task); }(std::move(launching)));
}

// Makes the same choice by width as openEditGroup(), but the dialog also needs the router, which
// must therefore outlive it too.
void openGroupMembers(QWidget* context, ProviderContainer& container, AppRouter& router, const QString& chatId) {
  if (context && WidthClassContext::isTwoPane(*context)) {
    spawn(showGroupMembersDialog(context, container, router, chatId));
    return;
  }
  router.go(AppRoutes::groupMembers(chatId));
}

}  // namespace talvio
