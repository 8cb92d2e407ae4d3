/*
 * Shows a chat's pinned messages and keeps them current, and holds the unpin calls that the page
 * and the dialog share. Three providers (pins, chat, signed-in user) write their latest value into
 * a member and then call render(), which picks the loading pill, the empty text or the virtual
 * list. The list asks buildItem() for a row by key, and the row's callbacks lead back to onOpen_
 * and unpin(). Unpinning never edits pins_ here: a row goes when the pins provider delivers a new
 * list. Sender names arrive separately through followSender() and cause another render.
 */
#include "features/conversation/presentation/pinned/pinned_list.h"

#include "core/di/di.h"
#include "core/domain/width_class.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_loading_pill.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/chats/application/chat_providers.h"
#include "features/chats/domain/chat_message_rights.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/message_actions.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/application/pinned_message_providers.h"
#include "features/messages/domain/message_repository.h"
#include "features/messages/presentation/message_notes.h"
#include "features/conversation/presentation/pinned/pinned_item.h"
#include "features/people/application/current_user_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/message_action_texts.h"

#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace talvio {

namespace {

// A missing right gets its own note that only admins may pin; other failures go to the shared
// failure message, with the pin text passed along.
void showPinFailure(SnackBarMessenger* messenger, const AppLocalizations& texts, const AppFailure& failure) {
  const MessageActionTexts& words = texts.messageActions();
  if (failure.is<AppFailureForbidden>()) {
    showMessageNote(messenger, words.pinAdminsOnly());
    return;
  }
  showMessageFailure(messenger, failure, words.pinFailed());
}

}  // namespace

// Unknown and empty pins share the plain title, so a count of zero is never shown; with three pins
// the title is built from 3.
QString pinnedListTitle(const std::optional<QList<PinnedMessage>>& pins, const AppLocalizations& texts) {
  if (!pins || pins->isEmpty()) return texts.messageActions().pinnedMessages();
  return texts.pinnedTitle(int(pins->size()));
}

// The container is held by reference across both awaits, so it must outlive the task, while chatId
// is a copy in the coroutine frame. Cancelling and failing both give false, and only a failure is
// reported.
QCoro::Task<bool> unpinAllPins(QWidget* opener, ProviderContainer& container, QString chatId) {
  const MessageActionTexts& words = AppLocalizations::ofOrEnglish(opener).messageActions();
  // The opener may be destroyed while the dialog or the request is pending, so it and the
  // messenger are held through pointers that turn null.
  QPointer<QWidget> guard(opener);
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
    showPinFailure(messenger, AppLocalizations::ofOrEnglish(guard), err->failure);
    co_return false;
  }
  co_return true;
}

PinnedList::PinnedList(ProviderContainer& container, QString chatId, std::function<void(const PinnedMessage&)> onOpen,
                       QWidget* parent)
    : QWidget(parent), container_(container), chatId_(std::move(chatId)), onOpen_(std::move(onOpen)) {
  // The layout and the list must exist before the listeners below are added, because each listener
  // ends in render(), which uses both.
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  list_ = new TlVirtualList(this);
  list_->setObjectName(QStringLiteral("pinned.list"));
  list_->setEstimatedRowHeight(120);
  list_->setDelegate({.build = [this](const QString& key) { return buildItem(key); }});
  column_->addWidget(list_, 1);
  lifetime_ += container_.listen(
      pinnedMessagesProvider(chatId_),
      [this](const AsyncValue<QList<PinnedMessage>>& value) {
        // A value without data, such as loading or an error, leaves the last known pins in place,
        // so the list does not fall back to the loading pill.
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

// The listeners capture this and write to members, so both lifetimes end before any member is
// destroyed.
PinnedList::~PinnedList() {
  lifetime_.end();
  namesLifetime_.end();
}

void PinnedList::unpin(const PinnedMessage& pin) {
  SnackBarMessenger* messenger = SnackBarMessenger::of(this);
  auto unpinning = setPinned(container_.read(messageRepositoryProvider), pin.message, false);
  lifetime_.run(std::move(unpinning),
                [this, messenger = QPointer<SnackBarMessenger>(messenger)](const Result<void>& result) {
                  if (const auto* err = result.err())
                    showPinFailure(messenger, AppLocalizations::ofOrEnglish(this), err->failure);
                });
}

// Falls back to the client id while a message has no id. render() and buildItem() must both use
// this function, or rows would not be found again.
QString PinnedList::keyOf(const PinnedMessage& pin) { return pin.message.id.value_or(pin.message.clientId); }

// Listens once per sender, however many pins they have. The empty name stored before listening
// marks the sender as followed, and the entry stays until the list is destroyed.
void PinnedList::followSender(const QString& senderId) {
  if (senderId.isEmpty() || names_.contains(senderId)) return;
  names_.insert(senderId, QString());
  namesLifetime_ += container_.listen(
      chatPersonProvider(senderId),
      [this, senderId](const AsyncValue<std::optional<Person>>& value) {
        const auto* person = value.valueOrNull();
        // An unknown person keeps the last known name, and an unchanged name is dropped here so it
        // does not trigger another render.
        if (!person || !*person || names_.value(senderId) == (*person)->name) return;
        names_.insert(senderId, (*person)->name);
        // Not from inside a build of the list.
        QTimer::singleShot(0, this, [this] { render(); });
      },
      true);
}

// Looks the key up in the current pins. A key that no longer matches a pin gives an empty widget,
// so the delegate always returns a row.
QWidget* PinnedList::buildItem(const QString& key) {
  if (!pins_) return new QWidget;
  const auto at = std::find_if(pins_->begin(), pins_->end(), [&](const PinnedMessage& pin) { return keyOf(pin) == key; });
  if (at == pins_->end()) return new QWidget;
  // A copy, because the callbacks below outlive this call and pins_ may be replaced before they
  // run.
  const PinnedMessage pin = *at;
  const bool twoPane = WidthClassContext::isTwoPane(*this);
  PinnedItem::Params params;
  params.pin = pin;
  params.currentUserId = me_;
  const QString name = names_.value(pin.message.senderId);
  // The empty marker from followSender() is not passed on, so the item can tell an unknown name
  // from a known one.
  if (!name.isEmpty()) params.senderName = name;
  params.mayPin = chatMessageRights(chat_).mayPin;
  params.twoPane = twoPane;
  params.container = &container_;
  params.onOpen = [this, pin] {
    if (onOpen_) onOpen_(pin);
  };
  params.onUnpin = [this, pin] { unpin(pin); };
  auto* item = new PinnedItem(params);
  // 16 px around the list, 12 between items.
  const int side = twoPane ? 16 : 12;
  // Two neighbours with 6 px each make the 12 px gap. A single pin is both first and last and gets
  // 16 px above and below.
  const bool first = at == pins_->begin();
  const bool last = at + 1 == pins_->end();
  item->layout()->setContentsMargins(side, first ? 16 : 6, side, last ? 16 : 6);
  return item;
}

// Rebuilds the pill or the empty text each time, but keeps the list widget and only changes its
// keys.
void PinnedList::render() {
  if (state_) {
    column_->removeWidget(state_);
    // deleteLater() runs only once control is back in the event loop, so the old state is taken
    // out of the layout and hidden now; otherwise it would show beside its replacement.
    state_->hide();
    state_->deleteLater();
    state_ = nullptr;
  }
  const MessageActionTexts& words = AppLocalizations::ofOrEnglish(this).messageActions();
  if (!pins_ || pins_->isEmpty()) {
    list_->hide();
    list_->setKeys({});
    state_ = new QWidget(this);
    auto* box = new QVBoxLayout(state_);
    box->setContentsMargins(16, 16, 16, 16);
    if (!pins_) {
      box->addWidget(new TlLoadingPill(words.loading()), 0, Qt::AlignHCenter | Qt::AlignTop);
      box->addStretch(1);
    } else {
      auto* empty = new TlText(words.noPinned(), TalvioTypography::body(), ColorRole::inkMuted);
      empty->setObjectName(QStringLiteral("pinned.empty"));
      empty->setAlignment(Qt::AlignCenter);
      box->addWidget(empty, 1);
    }
    column_->insertWidget(0, state_, 1);
  } else {
    QStringList keys;
    for (const PinnedMessage& pin : *pins_) {
      followSender(pin.message.senderId);
      keys.append(keyOf(pin));
    }
    list_->setKeys(keys);
    // Names, the chat's rights and the signed-in user show in every item.
    list_->updateKeys(keys);
    list_->show();
  }
  // Comes last, so the owner reads pins() and chat() after the widgets match them. It is empty
  // until setOnChanged(), so owners also update themselves once after setting it.
  if (onChanged_) onChanged_();
}

}  // namespace talvio
