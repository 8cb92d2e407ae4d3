/*
 * Puts the same PinnedList into two frames: a routed page with a top bar and footer, and a framed
 * dialog for two-pane windows. openPinnedMessages() picks between them by window width. Both take
 * their title and the visibility of the unpin-all button from the list's pins and chat, once at
 * the start and again whenever the list reports a change. Opening a pin hands its id and sequence
 * number to the chat's jump provider, and the thread does the rest.
 */
#include "features/conversation/presentation/pinned/pinned_messages_screen.h"

#include "core/di/di.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/width_class.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/route_state.h"
#include "core/router/screen_registry.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_framed_dialog.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_top_bar.h"
#include "features/chats/domain/chat_message_rights.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/message_actions.h"
#include "features/conversation/presentation/pinned/pinned_list.h"
#include "l10n/app_localizations.h"
#include "l10n/message_action_texts.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

// Ties the route name "pinned" to the page; the chat id comes from the route's path, so the page
// can be built from its location alone.
const ScreenRegistration pinnedScreenRegistration{
    "pinned", [](const ScreenRequest& request) -> QWidget* {
      return new PinnedMessagesScreen(request.container, &request.router,
                                      request.state.pathParameter(QStringLiteral("chatId")));
    }};

}  // namespace

PinnedMessagesScreen::PinnedMessagesScreen(ProviderContainer& container, AppRouter* router, QString chatId,
                                           QWidget* parent)
    : QWidget(parent), container_(container), router_(router), chatId_(std::move(chatId)) {
  setObjectName(QStringLiteral("pinned.screen"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  list_ = new PinnedList(container_, chatId_, [this](const PinnedMessage& pin) {
    // A message without an id cannot be a jump target, so the page stays open and nothing happens.
    if (!pin.message.id) return;
    // Jump first: the thread carries the request out once the chat shows.
    container_.read(chatJumpProvider(chatId_).notifier())->jumpTo(*pin.message.id, pin.message.seq);
    if (router_) router_->go(AppRoutes::chat(chatId_));
  });
  column_->addWidget(list_, 1);
  footer_ = new QWidget;
  auto* footer = new QVBoxLayout(footer_);
  footer->setContentsMargins(16, 12, 16, 16);
  auto* unpinAll = new TlButton(
      AppLocalizations::ofOrEnglish(this).messageActions().unpinAllMessages(),
      [this] {
        // Only a completed unpin leaves the page; a cancelled question or a failure keeps it open.
        // When there is nothing to pop, the page stays and the list shows its empty text.
        lifetime_.run(unpinAllPins(this, container_, chatId_), [this](bool done) {
          if (done && router_ && router_->canPop()) router_->pop();
        });
      },
      TlButtonVariant::secondary, TlButtonSize::large);
  unpinAll->setFullWidth(true);
  unpinAll->setKey(QStringLiteral("pinned.unpinAll"));
  footer->addWidget(unpinAll);
  column_->addWidget(footer_);
  list_->setOnChanged([this] { refresh(); });
  // The top bar is created only in refresh(), so this first call is needed even if the pins are
  // still unknown.
  refresh();
}

PinnedMessagesScreen::~PinnedMessagesScreen() { lifetime_.end(); }

// Runs after every render of the list, including those for a new sender name, so the bar is
// replaced only when the title differs, as when the count goes from 3 to 2.
void PinnedMessagesScreen::refresh() {
  const QString title = pinnedListTitle(list_->pins(), AppLocalizations::ofOrEnglish(this));
  if (!bar_ || title != shownTitle_) {
    shownTitle_ = title;
    auto* bar = new TlTopBar(TlTopBar::Params{title, true, false, false, true});
    bar->setOnBack([this] {
      if (!router_) return;
      if (router_->canPop()) {
        router_->pop();
      } else {
        // With no page beneath this one, back goes to the chat itself instead of doing nothing.
        router_->go(AppRoutes::chat(chatId_));
      }
    });
    if (bar_) {
      // Replacing keeps the bar in its slot above the list; the first bar has nothing to replace
      // and is inserted at index 0.
      column_->replaceWidget(bar_, bar);
      bar_->deleteLater();
    } else {
      column_->insertWidget(0, bar);
    }
    bar_ = bar;
  }
  // The button needs the right to unpin all and at least one known pin, so it stays hidden while
  // loading.
  footer_->setVisible(chatMessageRights(list_->chat()).mayUnpinAll && list_->pins() && !list_->pins()->isEmpty());
}

// Finishes when the dialog's task does. The container is used by pointer in the callbacks, so it
// must outlive the dialog.
QCoro::Task<> showPinnedDialog(QWidget* opener, ProviderContainer& container, QString chatId) {
  ProviderContainer* containerPtr = &container;
  const AppLocalizations* openerTexts = &AppLocalizations::ofOrEnglish(opener);
  auto builder = [containerPtr, chatId, openerTexts]() -> QWidget* {
    // Created without an open callback because that callback needs the list pointer itself to
    // close the dialog around it.
    auto* list = new PinnedList(*containerPtr, chatId, {});
    list->setOnOpen([list, containerPtr, chatId](const PinnedMessage& pin) {
      // The dialog goes first, then the thread jumps.
      TlModalRoute::closeFrom(list);
      if (pin.message.id) {
        containerPtr->read(chatJumpProvider(chatId).notifier())->jumpTo(*pin.message.id, pin.message.seq);
      }
    });
    // The press handler is set further down, since it needs the dialog and the dialog takes this
    // button in its constructor.
    auto* unpinAll = new TlButton(openerTexts->messageActions().unpinAllMessages(), {}, TlButtonVariant::secondary,
                                  TlButtonSize::desktop);
    unpinAll->setKey(QStringLiteral("pinned.unpinAll"));
    TlFramedDialog::Params params;
    params.title = pinnedListTitle(std::nullopt, *openerTexts);
    params.maxWidth = 480;
    params.height = 560;
    params.closeKey = QStringLiteral("pinned.close");
    auto* dialog = new TlFramedDialog(params, list, {unpinAll});
    dialog->setObjectName(QStringLiteral("pinned.screen"));
    QPointer<TlButton> button(unpinAll);
    unpinAll->setOnPressed([containerPtr, chatId, dialog] {
      // The coroutine lambda captures nothing and takes parameters instead: parameters are copied
      // into the coroutine frame, while captures would die with the temporary lambda at the first
      // suspension.
      spawn([](QWidget* opener, ProviderContainer* container, QString id) -> QCoro::Task<> {
        QPointer<QWidget> guard(opener);
        auto asking = unpinAllPins(opener, *container, id);
        const bool unpinned = co_await std::move(asking);
        // The user may have closed the dialog during the request, in which case there is nothing
        // left to close.
        if (unpinned && guard) TlModalRoute::closeFrom(guard);
      }(dialog, containerPtr, chatId));
    });
    // Unlike the page, which swaps its bar, the dialog changes its title text in place. The button
    // is held by a QPointer and checked before use.
    const auto changed = [list, dialog, button, openerTexts] {
      if (dialog->titleText()) dialog->titleText()->setText(pinnedListTitle(list->pins(), *openerTexts));
      if (button)
        button->setVisible(chatMessageRights(list->chat()).mayUnpinAll && list->pins() && !list->pins()->isEmpty());
    };
    list->setOnChanged(changed);
    changed();
    return dialog;
  };
  auto task = showTlFramedDialog(opener, builder);
  co_await std::move(task);
}

void openPinnedMessages(QWidget* context, ProviderContainer& container, AppRouter* router, const QString& chatId) {
  if (WidthClassContext::isTwoPane(*context)) {
    spawn(showPinnedDialog(context, container, chatId));
    return;
  }
  // Without a router a narrow window opens nothing. The location is passed by value, so it lives
  // as long as the push is awaited.
  if (router) {
    spawn([](AppRouter* appRouter, QString location) -> QCoro::Task<> {
      auto pushing = appRouter->push(location);
      co_await std::move(pushing);
    }(router, AppRoutes::pinned(chatId)));
  }
}

}  // namespace talvio
