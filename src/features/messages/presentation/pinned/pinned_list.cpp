/*
 * Lists a chat's pinned messages and lets the user open or unpin them, with a free function that
 * unpins all after a confirmation. Three subscriptions, for the pins, the chat and the current
 * user, each store their value and call render(), which rebuilds the whole column from that state.
 * Sender names are subscribed to from inside render() as new senders turn up, and a changed name
 * schedules another pass. Unpinning goes to the repository and leaves pins_ alone; the rows change
 * when the provider delivers a new list.
 */
#include "features/messages/presentation/pinned/pinned_list.h"

#include "core/di/di.h"
#include "core/domain/width_class.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/layout_clearing.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_loading_pill.h"
#include "core/widgets/tl_text.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/message_actions.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/application/pinned_and_forward_providers.h"
#include "features/messages/domain/message_repository.h"
#include "features/messages/presentation/message_notes.h"
#include "features/messages/presentation/pinned/pinned_item.h"
#include "features/people/application/current_user_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/message_action_texts.h"

#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace talvio {

namespace {

// A refusal for lack of rights gets its own note; other failures go through the general failure
// message with the pin text as fallback wording.
void showPinFailure(SnackBarMessenger* messenger, const AppFailure& failure) {
  const MessageActionTexts& words = MessageActionTexts::of();
  if (failure.is<AppFailureForbidden>()) {
    showMessageNote(messenger, words.pinAdminsOnly());
    return;
  }
  showMessageFailure(messenger, failure, words.pinFailed());
}

}  // namespace

// A list that hasn't arrived and an empty one share the plain title, so a count of 0 is never
// shown.
QString pinnedListTitle(const std::optional<QList<PinnedMessage>>& pins) {
  if (!pins || pins->isEmpty()) return MessageActionTexts::of().pinnedMessages();
  return AppLocalizations::english().pinnedTitle(int(pins->size()));
}

// Yields true once the repository has unpinned everything; a cancelled dialog, a vanished opener
// and a failed request all yield false. The container is held by reference across the suspensions,
// so it must outlive the wait for the dialog, while chatId is the coroutine's own copy.
QCoro::Task<bool> unpinAllPins(QWidget* opener, ProviderContainer& container, QString chatId) {
  const MessageActionTexts& words = MessageActionTexts::of();
  QPointer<QWidget> guard(opener);
  // Looked up before the first suspension, while opener is known to exist, and held weakly because
  // it may be destroyed during the wait.
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(opener);
  auto asking = showTlKeyedConfirmDialog(opener, words.unpinAllTitle(), words.unpinAllBody(), words.unpinAllConfirm(),
                                         QStringLiteral("pinned.unpinAll.confirm"),
                                         QStringLiteral("pinned.unpinAll.cancel"));
  const bool confirmed = co_await std::move(asking);
  if (!confirmed || !guard) co_return false;
  auto repository = container.read(messageRepositoryProvider);
  auto unpinning = repository->unpinAll(chatId);
  const Result<void> result = co_await std::move(unpinning);
  if (const auto* err = result.err()) {
    showPinFailure(messenger, err->failure);
    co_return false;
  }
  co_return true;
}

PinnedList::PinnedList(ProviderContainer& container, QString chatId, std::function<void(const PinnedMessage&)> onOpen,
                       QWidget* parent)
    : QWidget(parent), container_(container), chatId_(std::move(chatId)), onOpen_(std::move(onOpen)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("pinned.list"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* page = new QWidget;
  column_ = new QVBoxLayout(page);
  scroll->setWidget(page);
  outer->addWidget(scroll);
  lifetime_ += container_.listen(
      pinnedMessagesProvider(chatId_),
      [this](const AsyncValue<QList<PinnedMessage>>& value) {
        // pins_ stays unset until the first list arrives, which render() tells apart from an empty
        // list. A later value without a list keeps the old rows.
        if (const auto* pins = value.valueOrNull()) pins_ = *pins;
        render();
      },
      true);
  lifetime_ += container_.listen(
      openChatProvider(chatId_),
      [this](const AsyncValue<std::optional<Chat>>& value) {
        if (const auto* chat = value.valueOrNull()) chat_ = *chat;
        render();
      },
      true);
  lifetime_ += container_.listen(
      currentUserIdProvider,
      [this](const AsyncValue<std::optional<QString>>& value) {
        if (const auto* id = value.valueOrNull()) me_ = *id;
        render();
      },
      true);
}

// Both sets of callbacks capture this, so the name subscriptions made in render() have to end here
// as well.
PinnedList::~PinnedList() {
  lifetime_.end();
  namesLifetime_.end();
}

void PinnedList::unpin(const PinnedMessage& pin) {
  SnackBarMessenger* messenger = SnackBarMessenger::of(this);
  auto unpinning = setPinned(container_.read(messageRepositoryProvider), pin.message, false);
  // The callback holds the messenger weakly and doesn't touch this list. Success needs no action
  // here.
  lifetime_.run(std::move(unpinning), [messenger = QPointer<SnackBarMessenger>(messenger)](const Result<void>& result) {
    if (const auto* err = result.err()) showPinFailure(messenger, err->failure);
  });
}

// Every pass starts from an empty column and ends by telling onChanged_, whichever of the three
// states (loading, empty, filled) was built.
void PinnedList::render() {
  clearLayout(column_);
  const bool twoPane = WidthClassContext::isTwoPane(*this);
  const int side = twoPane ? 16 : 12;
  column_->setContentsMargins(side, 16, side, 16);
  column_->setSpacing(12);
  const MessageActionTexts& words = MessageActionTexts::of();
  if (!pins_) {
    auto* pill = new TlLoadingPill(words.loading());
    column_->addWidget(pill, 0, Qt::AlignHCenter | Qt::AlignTop);
  } else if (pins_->isEmpty()) {
    auto* empty = new TlText(words.noPinned(), TalvioTypography::body(), ColorRole::inkMuted);
    empty->setObjectName(QStringLiteral("pinned.empty"));
    empty->setAlignment(Qt::AlignCenter);
    column_->addWidget(empty, 1);
  } else {
    const bool mayPin = mayPinIn(chat_);
    for (const PinnedMessage& pin : *pins_) {
      const QString senderId = pin.message.senderId;
      if (!senderId.isEmpty() && !names_.contains(senderId)) {
        // The empty entry marks the sender as subscribed before listen() runs, so later pins and
        // later passes skip it: three pins from two senders make two subscriptions.
        names_.insert(senderId, QString());
        namesLifetime_ += container_.listen(
            chatPersonProvider(senderId),
            [this, senderId](const AsyncValue<std::optional<Person>>& value) {
              const auto* person = value.valueOrNull();
              // An unchanged name stops here; otherwise each delivery would cause a needless
              // rebuild.
              if (!person || !*person || names_.value(senderId) == (*person)->name) return;
              names_.insert(senderId, (*person)->name);
              // The callback may run while the loop is still filling the column, and a direct
              // render() would clear it midway. The timer waits for the event loop, and with this
              // as its context it is dropped if the list is destroyed first.
              QTimer::singleShot(0, this, [this] { render(); });
            },
            true);
      }
      PinnedItem::Params params;
      params.pin = pin;
      params.currentUserId = me_;
      const QString name = names_.value(senderId);
      // Until the name is known the sender name stays unset instead of being passed as an empty
      // string.
      if (!name.isEmpty()) params.senderName = name;
      params.mayPin = mayPin;
      params.twoPane = twoPane;
      // The pin is captured by copy, since pins_ may be replaced while the row still exists.
      params.onOpen = [this, pin] {
        if (onOpen_) onOpen_(pin);
      };
      params.onUnpin = [this, pin] { unpin(pin); };
      column_->addWidget(new PinnedItem(params));
    }
    // Takes up the spare height so that a few items stay at the top.
    column_->addStretch(1);
  }
  if (onChanged_) onChanged_();
}

}  // namespace talvio
