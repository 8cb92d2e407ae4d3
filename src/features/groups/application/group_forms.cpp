/*
 * Turns what is typed into the group forms and what the repository answers into messages, and
 * works out what an edit has to save. Each form has its own mapping, because the same failure
 * reads differently when creating, adding or editing. createGroupAndWait() also holds its answer
 * back until the new chat is known locally or the wait is over.
 */
#include "features/groups/application/group_forms.h"

#include "core/utils/signal_wait.h"
#include "features/groups/data/api_group_repository.h"
#include "l10n/app_localizations.h"

#include <QTimer>
#include <QCoroTask>

namespace talvio {

std::optional<QString> titleInputError(const QString& typed, const AppLocalizations& texts) {
  // Asks the repository's own title rule, so that form and request agree. Each failure other than
  // too_long is shown as a missing name.
  const std::optional<AppFailure> failure = ApiGroupRepository::titleFailure(typed.trimmed());
  if (!failure) return std::nullopt;
  const auto* validation = failure->as<AppFailureValidation>();
  return validation && validation->message == QStringLiteral("too_long") ? texts.groupForms().tooLong()
                                                                         : texts.groupForms().enterName();
}

// A title problem fills the first text and other failures the second; a revoked session leaves
// both empty.
NewGroupFailure newGroupFailure(const AppFailure& failure, const AppLocalizations& texts) {
  if (const auto* validation = failure.as<AppFailureValidation>();
      validation && validation->field == QStringLiteral("title")) {
    return {validation->message == QStringLiteral("too_long") ? texts.groupForms().tooLong()
                                                              : texts.groupForms().enterName(),
            std::nullopt};
  }
  if (failure.is<AppFailureNotFound>() || failure.is<AppFailureForbidden>())
    return {std::nullopt, texts.groupForms().newGroupUnreachable()};
  if (failure.is<AppFailureNetwork>()) return {std::nullopt, texts.groupForms().cannotConnect()};
  if (failure.is<AppFailureSessionRevoked>()) return {};
  return {std::nullopt, texts.groupForms().notCreated()};
}

std::optional<QString> addMembersFailure(const AppFailure& failure, const AppLocalizations& texts) {
  // Field and message both have to match; another validation failure falls through to the general
  // sentence at the end.
  if (const auto* validation = failure.as<AppFailureValidation>();
      validation && validation->field == QStringLiteral("members") &&
      validation->message == QStringLiteral("admins_only")) {
    return texts.groupForms().addAdminsOnly();
  }
  if (failure.is<AppFailureForbidden>()) return texts.groupForms().noLongerMember();
  if (failure.is<AppFailureNotFound>()) return texts.groupForms().addUnreachable();
  if (failure.is<AppFailureNetwork>()) return texts.groupForms().cannotConnect();
  if (failure.is<AppFailureSessionRevoked>()) return std::nullopt;
  return texts.groupForms().notAdded();
}

QString editGroupFailure(const AppFailure& failure, const AppLocalizations& texts) {
  if (failure.is<AppFailureNetwork>()) return texts.groupForms().noConnection();
  if (failure.is<AppFailureForbidden>()) return texts.groupForms().editOnlyLeaders();
  // Unlike newGroupFailure(), this does not look at the field: each validation failure is read as
  // a problem with the title.
  if (const auto* validation = failure.as<AppFailureValidation>()) {
    return validation->message == QStringLiteral("too_long") ? texts.groupForms().tooLong()
                                                             : texts.groupForms().enterName();
  }
  return texts.groupForms().notSaved();
}

EditGroupPlan editGroupPlan(const GroupChatKind& group, const QString& trimmedTitle, bool onlyAdminsAdd,
                            bool onlyAdminsPin) {
  // Only differences are filled in: with the title unchanged and the pin switch flipped, the plan
  // holds just onlyAdminsCanPin. An untouched form gives an empty plan.
  EditGroupPlan plan;
  if (trimmedTitle != group.title) plan.title = trimmedTitle;
  if (onlyAdminsAdd != group.onlyAdminsCanAddMembers) plan.onlyAdminsCanAddMembers = onlyAdminsAdd;
  if (onlyAdminsPin != group.onlyAdminsCanPin) plan.onlyAdminsCanPin = onlyAdminsPin;
  return plan;
}

QCoro::Task<Result<Chat>> createGroupAndWait(std::shared_ptr<GroupRepository> groups,
                                             std::shared_ptr<ChatRepository> chats, QStringList memberIds,
                                             QString title, std::chrono::milliseconds wait) {
  auto creating = groups->createGroup(std::move(memberIds), title.trimmed());
  const Result<Chat> result = co_await std::move(creating);
  const auto* ok = result.ok();
  // A failure has no chat to wait for, and without a chat repository there is nothing to watch.
  if (!ok || !chats) co_return result;
  // The timer doubles as the "known now" signal: a listed chat restarts it at zero.
  auto timer = std::make_shared<QTimer>();
  timer->setSingleShot(true);
  timer->setInterval(static_cast<int>(wait.count()));
  // The listener refers to this local by reference, so the watch has to be cancelled before the
  // coroutine ends.
  bool known = false;
  auto watching = chats->watchChat(ok->value.id).listen([&known, timer](const std::optional<Chat>& chat) {
    if (!chat || known) return;
    known = true;
    // Restarts a running timer with no delay: with a wait of 3000 ms and the chat listed after 200
    // ms, the coroutine resumes at about 200 ms.
    timer->start(0);
  });
  // The listener may already have reported the chat while subscribing; then there is no need to
  // wait.
  if (!known) {
    timer->start();
    auto waiting = awaitSignal(timer.get(), &QTimer::timeout);
    co_await std::move(waiting);
  }
  watching.cancel();
  // Running out of time is not a failure: the group exists, so the successful result is returned
  // either way.
  co_return result;
}

}  // namespace talvio
