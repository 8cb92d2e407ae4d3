/*
 * Defines what pin, mute and read mean for a chat row: their names, labels, icons, availability
 * and execution. Each command is a toggle, and isActive decides which side the labels and icons
 * show. Running one starts a detached coroutine that picks the direction from a copy of the entry,
 * calls the chat actions and reports a failed result in a snack bar.
 */
#include "features/chats/presentation/chat_list/chat_row_command.h"

#include "core/theme/talvio_icons.h"
#include "core/di/provider_container.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/backend_capabilities.h"
#include "core/widgets/mute_duration.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_mute_choice.h"
#include "features/chats/application/chat_list_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"

#include <QPointer>
#include <QWidget>

namespace talvio {

QString nameOf(ChatRowCommand command) {
  switch (command) {
    case ChatRowCommand::pin:
      return QStringLiteral("pin");
    case ChatRowCommand::mute:
      return QStringLiteral("mute");
    case ChatRowCommand::read:
      // Read leaves the switch and is answered by the return below it; the other switches over
      // commands that return a value do the same.
      break;
  }
  return QStringLiteral("read");
}

QString toString(ChatRowCommand command) { return QStringLiteral("ChatRowCommand.") + nameOf(command); }

bool isActive(ChatRowCommand command, const ChatListEntry& entry) {
  switch (command) {
    case ChatRowCommand::pin:
      return entry.isPinned;
    case ChatRowCommand::mute:
      return entry.isMuted;
    case ChatRowCommand::read:
      break;
  }
  // Read counts as active when nothing is unread, so a chat with 0 unread offers to be marked
  // unread and one with 3 offers to be marked read.
  return entry.unreadCount == 0;
}

QString menuLabel(ChatRowCommand command, const ChatListEntry& entry, const AppLocalizations& texts) {
  const bool active = isActive(command, entry);
  switch (command) {
    case ChatRowCommand::pin:
      return active ? texts.chats().chatRowUnpin() : texts.chats().chatRowPinToTop();
    case ChatRowCommand::mute:
      return active ? texts.chats().chatRowUnmute() : texts.chats().chatRowMute();
    case ChatRowCommand::read:
      break;
  }
  return active ? texts.chats().chatRowMarkUnread() : texts.chats().chatRowMarkRead();
}

// Differs from the menu in its texts for pinning and for both read states; unpin, mute and unmute
// are shared.
QString swipeLabel(ChatRowCommand command, const ChatListEntry& entry, const AppLocalizations& texts) {
  const bool active = isActive(command, entry);
  switch (command) {
    case ChatRowCommand::pin:
      return active ? texts.chats().chatRowUnpin() : texts.chats().chatRowPin();
    case ChatRowCommand::mute:
      return active ? texts.chats().chatRowUnmute() : texts.chats().chatRowMute();
    case ChatRowCommand::read:
      break;
  }
  return active ? texts.chats().chatRowUnread() : texts.chats().chatRowRead();
}

// Shows what the command will do, not the present state: a muted chat gets the plain bell.
QString iconFor(ChatRowCommand command, const ChatListEntry& entry) {
  const bool active = isActive(command, entry);
  switch (command) {
    case ChatRowCommand::pin:
      return active ? tlIcon("pinned-off") : tlIcon("pin");
    case ChatRowCommand::mute:
      return active ? tlIcon("bell") : tlIcon("bell-off");
    case ChatRowCommand::read:
      break;
  }
  return active ? tlIcon("mail") : tlIcon("mail-opened");
}

QList<ChatRowCommand> chatRowCommandsFor(const ChatListEntry& entry, const BackendCapabilities& capabilities) {
  QList<ChatRowCommand> commands{ChatRowCommand::pin, ChatRowCommand::mute};
  // With nothing unread the command could only mark the chat unread, so it then depends on the
  // backend's support. Without it, such a chat gets just pin and mute.
  if (entry.unreadCount > 0 || capabilities.markUnread) commands.append(ChatRowCommand::read);
  return commands;
}

namespace {

// Parameters are taken by value because the coroutine outlives its caller: the copied entry and
// the shared actions stay valid across waits, while the view is only watched.
QCoro::Task<> run(QPointer<QWidget> view, std::shared_ptr<ChatListActions> actions, ChatListEntry entry,
                  ChatRowCommand command) {
  // Taken before the first wait: the view may be gone afterwards.
  QPointer<SnackBarMessenger> messenger = view ? SnackBarMessenger::of(view) : nullptr;
  const QString failed = AppLocalizations::ofOrEnglish(view).chats().chatRowUpdateFailed();
  try {
    std::optional<Result<void>> result;
    switch (command) {
      case ChatRowCommand::read: {
        // True marks the chat read: 3 unread passes true, 0 passes false.
        auto task = actions->setRead(entry.id, entry.unreadCount > 0);
        result = co_await std::move(task);
        break;
      }
      case ChatRowCommand::pin: {
        auto task = actions->setPinned(entry.id, !entry.isPinned);
        result = co_await std::move(task);
        break;
      }
      case ChatRowCommand::mute: {
        // Unmuting needs no further input; only muting asks for a duration first.
        if (entry.isMuted) {
          auto task = actions->unmute(entry.id);
          result = co_await std::move(task);
          break;
        }
        if (!view) co_return;
        auto choosing = showTlMuteChoice(view, entry.title);
        const std::optional<MuteDuration> choice = co_await std::move(choosing);
        // Dismissing the choice ends the command with no change and no notice.
        if (!choice) co_return;
        // Stays empty when the choice has no length, and is passed on that way.
        std::optional<std::chrono::milliseconds> length;
        if (const auto seconds = MuteDurations::length(*choice)) length = *seconds;
        auto task = actions->mute(entry.id, length);
        result = co_await std::move(task);
        break;
      }
    }
    const Err* err = result ? result->err() : nullptr;
    // A revoked session gets no notice here, and neither does a failure whose messenger has been
    // destroyed during the wait.
    if (err && !err->failure.is<AppFailureSessionRevoked>() && messenger) {
      messenger->hideCurrentSnackBar();
      SnackBar notice;
      notice.message = failed;
      messenger->showSnackBar(notice);
    }
  } catch (...) {
    reportUiError(UiErrorDetails{std::current_exception(), QString(), QStringLiteral("chat list"), false});
  }
}

}  // namespace

void runChatRowCommand(QWidget* view, ProviderContainer& container, const ChatListEntry& entry,
                       ChatRowCommand command) {
  // Returns without waiting for the result. The container is read here, before the coroutine
  // starts, so the coroutine holds no reference to it.
  spawn(run(QPointer<QWidget>(view), container.read(chatListActionsProvider), entry, command));
}

}  // namespace talvio
