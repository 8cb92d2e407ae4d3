/*
 * Shows who reacted to one message and keeps that current while it is open. Changes to the reactor
 * list, the chat thread or the current user all lead to render(), which reads the current state
 * again, rebuilds the tabs and then fills either the note or the virtual list. The list calls back
 * into buildRow() for its widgets, so rows_, me_ and names_ are the state the two methods share
 * and must be ready before keys are handed over. Names are followed per person and cause another
 * render when they arrive. showReactionsSheet() wraps the view in a dialog or a sheet and waits
 * for it to close.
 */
#include "features/messages/presentation/reactions/who_reacted_view.h"

#include "core/di/di.h"
#include "core/domain/width_class.h"
#include "core/theme/talvio_colors.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/layout_clearing.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_bottom_sheet.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_framed_dialog.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/messages/application/chat_thread.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/message_actions.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/presentation/message_notes.h"
#include "features/messages/presentation/reactions/who_reacted_parts.h"
#include "features/people/application/current_user_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/message_action_texts.h"

#include <QHBoxLayout>

#include <algorithm>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Searches the thread as it is now and returns a copy, or nothing when the message is no longer
// there. Callers look it up again each time instead of keeping a message that may have changed.
std::optional<Message> whoReactedMessage(ProviderContainer& container, const QString& chatId,
                                         const QString& clientId) {
  const ChatThreadState thread = container.read(chatThreadProvider(chatId));
  for (const Message& message : thread.messages()) {
    if (message.clientId == clientId) return message;
  }
  return std::nullopt;
}

// The who-reacted view in a bottom sheet of narrow windows.
class ReactionsSheetPage final : public TlRouteContent {
 public:
  explicit ReactionsSheetPage(QWidget* view) {
    setObjectName(QStringLiteral("reactions.sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 16);
    column->addWidget(new TlSheetHandle, 0, Qt::AlignHCenter);
    auto* title = new TlText(AppLocalizations::ofOrEnglish(this).messageActions().reactions(),
                             TalvioTypography::heading(), ColorRole::ink);
    title->setContentsMargins(16, 8, 16, 8);
    column->addWidget(title);
    column->addWidget(view, 1);
  }
  // Caps the sheet at about eight tenths of the window by moving only its top edge, so it stays
  // attached to the bottom. A window 800 high gives a cap of 640.
  QRect placeIn(const QSize& window) const override {
    QRect place = bottomSheetPlacement(*this, window);
    const int cap = window.height() * 8 / 10;
    if (place.height() > cap) place.setTop(place.bottom() - cap);
    return place;
  }
  QSize sizeHint() const override { return {360, 420}; }

 protected:
  void paintEvent(QPaintEvent*) override { paintBottomSheet(*this, TalvioColorsContext::colors(this).surface); }
};

}  // namespace

// The tabs, body and list are made before the listeners are added, because render() uses all three
// and may run from inside listen. The tab row scrolls sideways in a fixed height, so many emoji do
// not make the view taller.
WhoReactedView::WhoReactedView(ProviderContainer& container, QString chatId, QString clientId, bool asDialog,
                               QWidget* parent)
    : QWidget(parent), container_(container), chatId_(std::move(chatId)), clientId_(std::move(clientId)),
      asDialog_(asDialog) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* tabsHost = new QWidget;
  tabs_ = new QHBoxLayout(tabsHost);
  tabs_->setContentsMargins(asDialog ? 4 : 12, 0, 4, 0);
  tabs_->setSpacing(0);
  auto* tabsScroll = new QScrollArea;
  tabsScroll->setFocusPolicy(Qt::NoFocus);
  tabsScroll->setWidget(tabsHost);
  tabsScroll->setWidgetResizable(true);
  tabsScroll->setFrameShape(QFrame::NoFrame);
  tabsScroll->setFixedHeight(46);
  tabsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(tabsScroll);
  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(body_, 1);
  list_ = new TlVirtualList(this);
  list_->setObjectName(QStringLiteral("reactions.list"));
  list_->setDelegate({.build = [this](const QString& key) { return buildRow(key); }});
  body_->addWidget(list_, 1);

  const std::pair<QString, QString> key{chatId_, clientId_};
  // The values passed to these listeners are ignored: render() needs all three sources together
  // and reads them from the container itself.
  lifetime_ += container_.listen(whoReactedProvider(key), [this](const WhoReactedState&) { render(); }, true);
  lifetime_ += container_.listen(chatThreadProvider(chatId_), [this](const ChatThreadState&) { render(); });
  lifetime_ += container_.listen(currentUserIdProvider, [this](const AsyncValue<std::optional<QString>>&) { render(); });
}

// The listeners capture this, so both lifetimes end before the members they use are destroyed.
WhoReactedView::~WhoReactedView() {
  lifetime_.end();
  namesLifetime_.end();
}

// Closing waits for the event loop because render() can run in the constructor, before the view
// sits in a route. closing_ is never reset, so further renders do not queue a second close, and
// the timer is dropped if the view is destroyed first.
void WhoReactedView::closeOnce() {
  if (closing_) return;
  closing_ = true;
  QTimer::singleShot(0, this, [this] {
    if (auto* route = TlModalRoute::of(this)) route->close();
  });
}

void WhoReactedView::render() {
  const std::optional<Message> message = whoReactedMessage(container_, chatId_, clientId_);
  const QList<MessageReaction> counts = message ? reactionCounts(*message) : QList<MessageReaction>{};
  if (!message || counts.isEmpty()) {
    closeOnce();
    return;
  }
  // Two levels can be empty here: no value yet, or a value that says there is no user. Both leave
  // me empty, and then no row counts as the user's own.
  const auto* meValue = container_.read(currentUserIdProvider).valueOrNull();
  const std::optional<QString> me = meValue ? *meValue : std::nullopt;
  // When the selected emoji has lost its last reaction, the "all" tab is shown instead. selected_
  // itself is kept, so that tab is selected again if the emoji returns.
  std::optional<QString> shown = selected_;
  if (shown && std::none_of(counts.begin(), counts.end(),
                            [&shown](const MessageReaction& r) { return r.emoji == *shown; })) {
    shown.reset();
  }
  clearLayout(tabs_);
  // The total counts reactions, not people: 3 of one emoji and 2 of another give 5, even if one
  // person used both.
  qint64 total = 0;
  for (const MessageReaction& reaction : counts) total += reaction.count;
  auto* all = new TabButton(AppLocalizations::ofOrEnglish(this).reactionTabAll(int(total)), !shown, [this] {
    selected_.reset();
    render();
  });
  all->setKey(QStringLiteral("reactions.tab.all"));
  tabs_->addWidget(all);
  for (const MessageReaction& reaction : counts) {
    auto* tab = new TabButton(reaction.emoji + QLatin1Char(' ') + QString::number(reaction.count),
                              shown == reaction.emoji, [this, emoji = reaction.emoji] {
                                selected_ = emoji;
                                render();
                              });
    tab->setKey(QStringLiteral("reactions.tab.") + reaction.emoji);
    tabs_->addWidget(tab);
  }
  tabs_->addStretch(1);

  // The retry button lives inside the note and its press can lead back here, so the note is
  // deleted later rather than at once. Hiding it keeps it from showing beside its replacement
  // until then.
  if (note_) {
    body_->removeWidget(note_);
    note_->hide();
    note_->deleteLater();
    note_ = nullptr;
  }
  const WhoReactedState state = container_.read(whoReactedProvider(std::pair{chatId_, clientId_}));
  // No reactor list means it is still loading or has failed. The list is emptied along with rows_,
  // so no key is left that buildRow() could not find.
  if (!state.reactors()) {
    const std::pair<QString, QString> key{chatId_, clientId_};
    list_->hide();
    rows_.clear();
    list_->setKeys({});
    note_ = new QWidget(this);
    auto* noteColumn = new QVBoxLayout(note_);
    noteColumn->setContentsMargins(0, 4, 0, 4);
    noteColumn->addWidget(new WhoReactedNote(state.loading(), state.failure(), [this, key] {
      // The reload runs under lifetime_, which ends with the view.
      auto controller = container_.read(whoReactedProvider(key).notifier());
      lifetime_.run(controller->reload(), [] {});
    }));
    noteColumn->addStretch(1);
    body_->insertWidget(0, note_, 1);
    return;
  }
  // me_ and rows_ are filled before setKeys() because buildRow() reads them when the list asks for
  // a row, which may be after render() has returned.
  me_ = me;
  rows_.clear();
  QStringList keys;
  for (const MessageReactor& reactor : whoReactedRows(counts, *state.reactors(), me, shown)) {
    // The user's own row is titled without a name, so that name is not followed.
    if (!(me && reactor.person.id == *me)) followName(reactor.person.id);
    // The key joins id and emoji with a control character, so one person with two emoji gets two
    // separate rows.
    const QString rowKey = reactor.person.id + QChar(0x1f) + reactor.emoji;
    rows_.insert(rowKey, reactor);
    keys.append(rowKey);
  }
  list_->setKeys(keys);
  // Names may have arrived: the kept rows are built again.
  list_->updateKeys(keys);
  list_->show();
}

// The empty entry is stored before listening, so a render that comes during or after the call does
// not follow the same person twice. A name stays followed until the view goes, even when its row
// disappears.
void WhoReactedView::followName(const QString& id) {
  if (names_.contains(id)) return;
  names_.insert(id, QString());
  namesLifetime_ += container_.listen(
      chatPersonProvider(id),
      [this, id](const AsyncValue<std::optional<Person>>& value) {
        const auto* person = value.valueOrNull();
        // Missing, empty and unchanged names stop here. Without the check for an unchanged name,
        // each repeated value would build the rows again.
        if (!person || !*person || (*person)->name.isEmpty() || names_.value(id) == (*person)->name) return;
        names_.insert(id, (*person)->name);
        // Not from inside a build of the list.
        QTimer::singleShot(0, this, [this] { render(); });
      },
      true);
}

// Makes the widget for one row key, with a blank widget for a key that rows_ does not hold. Only
// the user's own row gets a remove callback, which is what makes ReactorRow pressable.
QWidget* WhoReactedView::buildRow(const QString& key) {
  const auto found = rows_.constFind(key);
  if (found == rows_.constEnd()) return new QWidget;
  const MessageReactor reactor = *found;
  const bool isMe = me_ && reactor.person.id == *me_;
  std::function<void()> remove;
  if (isMe) {
    remove = [this, emoji = reactor.emoji] {
      // The message is looked up at the time of the press, since its reactions may have changed
      // after the row was built.
      const std::optional<Message> current = whoReactedMessage(container_, chatId_, clientId_);
      if (!current) return;
      SnackBarMessenger* messenger = SnackBarMessenger::of(this);
      auto toggling = toggleReaction(container_.read(messageRepositoryProvider), *current, emoji);
      const QString failed = AppLocalizations::ofOrEnglish(this).messageActions().reactionFailed();
      // The task, messenger and text are parameters, not captures: parameters live in the
      // coroutine's frame, while the lambda object is gone once this statement ends. Nothing after
      // the wait touches the view, and the QPointer turns null if the messenger is destroyed
      // meanwhile.
      spawn([](QCoro::Task<Result<void>> task, QPointer<SnackBarMessenger> notes, QString failed) -> QCoro::Task<> {
        const Result<void> result = co_await std::move(task);
        if (const auto* err = result.err()) {
          showMessageFailure(notes, err->failure, failed);
        }
      }(std::move(toggling), messenger, failed));
    };
  }
  // A followed name wins over the one that came with the reaction, which fills in until the other
  // arrives.
  const QString known = names_.value(reactor.person.id);
  const QString name = known.isEmpty() ? reactor.person.name : known;
  return new ReactorRow(reactor.person, name, reactor.emoji, isMe, WidthClassContext::isTwoPane(*this), remove);
}

// The layout is chosen once, from the opener's width at the time of the call, so a later resize
// does not swap dialog and sheet. The container is held by reference and must outlive the view.
QCoro::Task<> showReactionsSheet(QWidget* opener, ProviderContainer& container, QString chatId, QString clientId) {
  if (WidthClassContext::isTwoPane(*opener)) {
    ProviderContainer* containerPtr = &container;
    const AppLocalizations* openerTexts = &AppLocalizations::ofOrEnglish(opener);
    auto builder = [containerPtr, chatId, clientId, openerTexts]() -> QWidget* {
      auto* view = new WhoReactedView(*containerPtr, chatId, clientId, true);
      TlFramedDialog::Params params;
      params.title = openerTexts->messageActions().reactions();
      params.maxWidth = 380;
      params.height = 460;
      params.closeKey = QStringLiteral("reactions.close");
      auto* dialog = new TlFramedDialog(params, view);
      dialog->setObjectName(QStringLiteral("reactions.dialog"));
      return dialog;
    };
    auto task = showTlFramedDialog(opener, builder);
    co_await std::move(task);
    co_return;
  }
  auto* page = new ReactionsSheetPage(new WhoReactedView(container, chatId, clientId, false));
  auto* route = TlModalRoute::open(opener, page);
  auto task = route->result();
  co_await std::move(task);
}

}  // namespace talvio
