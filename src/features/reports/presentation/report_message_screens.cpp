/*
 * Offers the message report form in two settings, a framed dialog over an opener widget and a
 * routed page, and turns the end of a send into a ReportClosed value. Both build a
 * ReportMessageForm, rerun an update closure on its changed signal to set up the send button, and
 * let that button start a coroutine that awaits ReportForm::send. The coroutine passes the outcome
 * and the form's block failure to reportClosedAfter; when that yields nothing, the form stays
 * open. The page first settles which message it is about, either the one handed over by the route
 * or one looked up in the local database.
 */
#include "features/reports/presentation/report_message_screens.h"

#include "core/theme/talvio_icons.h"
#include "shared/store/daos/messages_dao.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "shared/local_cache/local_cache_provider.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_framed_dialog.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_top_bar.h"
#include "features/reports/presentation/report_message_form.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

const ScreenRegistration reportScreenRegistration{
    "reportMessage", [](const ScreenRequest& request) -> QWidget* {
      // extraAs returns a pointer that may be null. A message that is present gets copied into the
      // optional, so the screen does not depend on the route state; without one the screen looks
      // the message up by the id from the path.
      const Message* handed = request.state.extraAs<Message>();
      return new ReportMessageScreen(request.container, request.router, request.state.pathParameter("chatId"),
                                     request.state.pathParameter("messageId"),
                                     handed ? std::optional<Message>(*handed) : std::nullopt);
    }};

// Closes the dialog with the outcome of a send, or leaves it open.
QCoro::Task<> sendFromDialog(QPointer<ReportMessageForm> form, QPointer<SnackBarMessenger> opener) {
  if (!form) co_return;
  // The notifier and the name are taken before the wait. The shared pointer keeps the notifier
  // alive while the send runs, even if the form is deleted in the meantime.
  const std::shared_ptr<ReportForm> notifier = form->form();
  const QString name = form->senderName();
  // Closed while sending: the opener still hears how it ended.
  auto sending = notifier->send([opener, name](std::optional<AppFailure> blockFailure) {
    // The callback is given only the block failure, so it supplies the sent outcome itself. It
    // captures no form, just the opener's messenger and the name, and does nothing once the
    // messenger is gone.
    const auto closed = reportClosedAfter(ReportSendOutcome::sent, blockFailure);
    if (!closed || !opener) return;
    showReportClosedNote(opener.data(), AppLocalizations::ofOrEnglish(opener->host()), *closed, name);
  });
  const ReportSendOutcome outcome = co_await std::move(sending);
  // The dialog may have been closed during the wait, so the guarded pointer is tested again before
  // the form's state is read.
  if (!form) co_return;
  const auto closed = reportClosedAfter(outcome, form->state().blockFailure);
  if (!closed) co_return;
  // The enum travels through the route as an int, which showReportMessageDialog casts back.
  if (TlModalRoute* route = TlModalRoute::of(form)) route->close(int(*closed));
}

}  // namespace

QCoro::Task<std::optional<ReportClosed>> showReportMessageDialog(QWidget* opener, ProviderContainer& container,
                                                                 Message message) {
  ProviderContainer* containerPtr = &container;
  // The messenger and the texts are looked up from the opener before the dialog exists, so the
  // note after a send appears where the dialog was opened from.
  QPointer<SnackBarMessenger> openerNotes = SnackBarMessenger::of(opener);
  const AppLocalizations* openerTexts = &AppLocalizations::ofOrEnglish(opener);
  auto showing = showTlFramedDialog(opener, [containerPtr, message, openerNotes, openerTexts]() -> QWidget* {
    const AppLocalizations& texts = *openerTexts;
    auto* form = new ReportMessageForm(*containerPtr, message, true);
    auto* scroll = new TlScrollView;
    scroll->setPage(form);
    auto* cancel = new TlButton(texts.peopleCancel(), {}, TlButtonVariant::secondary, TlButtonSize::desktop);
    cancel->setKey(QStringLiteral("report.cancel"));
    auto* send = new TlButton(texts.reportSend(), {}, TlButtonVariant::primary, TlButtonSize::desktop);
    send->setKey(QStringLiteral("report.send"));
    QPointer<ReportMessageForm> guard(form);
    auto* dialog =
        new TlFramedDialog({texts.reportTitle(), {}, 460, std::nullopt, QStringLiteral("report.close"), std::nullopt},
                           scroll, {cancel, send});
    dialog->setObjectName(QStringLiteral("report.dialog"));
    // The route is looked up at the time of the press, because the dialog has not yet been
    // returned to showTlFramedDialog while this builder runs.
    auto close = [dialog] {
      if (TlModalRoute* route = TlModalRoute::of(dialog)) route->close();
    };
    cancel->setOnPressed(close);
    dialog->closeButton()->setOnPressed(close);
    auto update = [guard, send, openerNotes] {
      if (!guard) return;
      const ReportFormState state = guard->state();
      send->setBusy(state.sending);
      // The button gets a handler only when a reason is chosen and no send is running. With a
      // reason and sending false a press starts sendFromDialog; as soon as sending turns true the
      // handler is emptied, so a second press cannot send the report twice.
      send->setOnPressed(state.reason && !state.sending ? std::function<void()>([guard, openerNotes] {
        spawn(sendFromDialog(guard, openerNotes));
      })
                                                        : std::function<void()>());
    };
    // The button is the context object, so Qt drops the connection when it is destroyed and the
    // captured raw pointer is not used after that.
    QObject::connect(form, &ReportMessageForm::changed, send, update);
    // No change has been signalled yet, so the first button state has to be set by hand.
    update();
    return dialog;
  });
  const QVariant result = co_await std::move(showing);
  // Cancel and the close button close the route without a value. The int that stands for a
  // finished report comes from sendFromDialog, so a result of another type counts as no report.
  if (!result.isValid() || result.typeId() != QMetaType::Int) co_return std::nullopt;
  co_return static_cast<ReportClosed>(result.toInt());
}

ReportMessageForm* ReportMessageScreen::form() const { return form_; }

ReportMessageScreen::ReportMessageScreen(ProviderContainer& container, AppRouter& router, QString chatId,
                                         QString messageId, std::optional<Message> message, QWidget* parent)
    : QWidget(parent), container_(container), router_(router), chatId_(std::move(chatId)) {
  setObjectName(QStringLiteral("report.page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new TlTopBar({.title = AppLocalizations::ofOrEnglish(this).reportTitle(), .showBack = true}, {}, this);
  AppRouter* routerPtr = &router_;
  bar->setOnBack([routerPtr] {
    if (routerPtr->canPop()) routerPtr->pop();
  });
  column->addWidget(bar);
  // A handed message without an id is treated as if none had been handed over, and the id from the
  // path decides instead.
  if (message && !message->id) message.reset();
  if (message) {
    showMessage(message);
  } else {
    spawn(lookUp(messageId));
  }
}

// Reads the message from the local database and passes the result to showMessage, empty or not.
// The id is taken by value, so the coroutine owns it across its waits.
QCoro::Task<> ReportMessageScreen::lookUp(QString messageId) {
  // Taken before the first wait. Once a wait is over, members may be touched only after this guard
  // has been checked, since the screen may have been deleted meanwhile.
  const LifetimeGuard alive = lifetime_.guard();
  std::optional<Message> found;
  if (!messageId.isEmpty()) {
    try {
      const std::shared_ptr<LocalCache> cache = container_.read(localCacheProvider);
      auto opening = cache->database();
      const auto db = co_await std::move(opening);
      auto reading = db->messagesDao().messageById(messageId);
      found = co_await std::move(reading);
    } catch (...) {
      // Unreadable store: the message counts as unavailable.
    }
  }
  if (!alive) co_return;
  // The path names both a chat and a message. If the stored message belongs to another chat than
  // the path says, it is shown as unavailable rather than reported under the wrong chat.
  if (found && found->chatId != chatId_) found.reset();
  showMessage(found);
}

// Fills the space under the top bar, from the constructor when the message was handed over or from
// lookUp later. Without a message form_ and send_ stay null, which is why form() can return null
// and send() checks first.
void ReportMessageScreen::showMessage(std::optional<Message> message) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  auto* column = static_cast<QVBoxLayout*>(layout());
  if (!message) {
    TlFullScreenStateParams params;
    params.icon = tlIcon("message-off");
    params.title = texts.reportGone();
    auto* gone = new TlFullScreenState(std::move(params), nullptr, this);
    gone->setObjectName(QStringLiteral("report.gone"));
    column->addWidget(gone, 1);
    return;
  }
  auto* page = new QWidget;
  auto* pageColumn = new QVBoxLayout(page);
  pageColumn->setContentsMargins(0, 0, 0, 16);
  form_ = new ReportMessageForm(container_, *message, false, page);
  pageColumn->addWidget(form_);
  pageColumn->addStretch(1);
  send_ = new TlButton(texts.reportSend(), {}, TlButtonVariant::primary, TlButtonSize::large, page);
  send_->setKey(QStringLiteral("report.send"));
  send_->setFullWidth(true);
  auto* sendBox = new QWidget(page);
  auto* sendColumn = new QVBoxLayout(sendBox);
  sendColumn->setContentsMargins(16, 0, 16, 0);
  sendColumn->setSpacing(12);
  sendColumn->addWidget(send_);
  auto* privacy =
      new TlText(texts.reportPrivacyNote(form_->senderName()), TalvioTypography::small(), ColorRole::inkMuted, sendBox);
  privacy->setObjectName(QStringLiteral("report.note"));
  privacy->setAlignment(Qt::AlignHCenter);
  sendColumn->addWidget(privacy);
  pageColumn->addWidget(sendBox);
  auto* scroll = new TlScrollView(this);
  scroll->setPage(page);
  column->addWidget(scroll, 1);
  // Runs once at the end of this method and again on each change of the form. As in the dialog,
  // the handler is emptied while a send runs or no reason is chosen.
  auto update = [this, privacy] {
    if (!form_ || !send_) return;
    const ReportFormState state = form_->state();
    send_->setBusy(state.sending);
    send_->setOnPressed(state.reason && !state.sending
                            ? std::function<void()>(lifetime_.bind([this] { spawn(send()); }))
                            : std::function<void()>());
    // The name is read again from the form on each update, so the note follows a sender name that
    // changes after the page was built.
    privacy->setText(AppLocalizations::ofOrEnglish(this).reportPrivacyNote(form_->senderName()));
  };
  connect(form_, &ReportMessageForm::changed, this, update);
  update();
}

// Sends the report and leaves the page if reportClosedAfter gives a value. Otherwise the page
// stays as it is, with the form still filled in.
QCoro::Task<> ReportMessageScreen::send() {
  if (!form_) co_return;
  // Taken before sending: the screen may be gone when the answer comes.
  const LifetimeGuard alive = lifetime_.guard();
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(this);
  const QString name = form_->senderName();
  const std::shared_ptr<ReportForm> notifier = form_->form();
  const AppLocalizations* texts = &AppLocalizations::ofOrEnglish(this);
  auto sending = notifier->send([messenger, name, texts](std::optional<AppFailure> blockFailure) {
    const auto closed = reportClosedAfter(ReportSendOutcome::sent, blockFailure);
    if (closed) showReportClosedNote(messenger.data(), *texts, *closed, name);
  });
  const ReportSendOutcome outcome = co_await std::move(sending);
  // The guard comes first: form_ is a member, so reading it is allowed only while the screen still
  // exists.
  if (!alive || !form_) co_return;
  const auto closed = reportClosedAfter(outcome, form_->state().blockFailure);
  if (!closed) co_return;
  // With a page underneath, the value is handed to it by the pop and no note is shown here. Opened
  // directly there is no such receiver, so this method shows the note itself and then goes to the
  // chat.
  if (router_.canPop()) {
    router_.pop(*closed);
    co_return;
  }
  showReportClosedNote(messenger.data(), AppLocalizations::ofOrEnglish(this), *closed, name);
  router_.go(AppRoutes::chat(chatId_));
}

}  // namespace talvio
