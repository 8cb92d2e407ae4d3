/*
 * Shows the past calls as a filtered list and lets the user call back, open the chat or delete an
 * entry. The view listens to the missed-call count and to the history; each change of the history
 * or of the filter replaces the body below the chips, while the chips themselves stay. Rows are
 * built on demand from the entries, follow the other party's block, account and presence state on
 * their own, and hand every action back to the view through callbacks bound to its lifetime.
 * Missed calls are marked seen once the view is visible. The same view also serves inside a modal
 * dialog, where its leave callback closes that dialog.
 */
#include "features/calls/presentation/history/call_history_view.h"

#include "core/theme/talvio_icons.h"
#include "core/di/di.h"
#include "core/theme/talvio_typography.h"
#include "core/utils/clock.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_chip.h"
#include "core/widgets/tl_context_menu.h"
#include "core/widgets/tl_framed_dialog.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_ruled_strip.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_virtual_list.h"
#include "core/widgets/wrap_layout.h"
#include "features/calls/application/call_actions.h"
#include "features/calls/application/call_providers.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/messages/application/conversation_state.h"
#include "features/people/application/person_profile_providers.h"
#include "features/people/domain/account_status.h"
#include "l10n/app_localizations.h"
#include "l10n/call_texts.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

namespace talvio {

namespace {

const CallTexts& historyTexts(const QWidget* widget) { return AppLocalizations::ofOrEnglish(widget).calls(); }

// Looks for the AM/PM marker in the system's short time format: "h:mm AP" contains it and gives
// false, "HH:mm" does not and gives true.
bool callHistoryUses24HourClock() {
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  return !format.contains(QLatin1String("AP"), Qt::CaseInsensitive);
}

// The 14-pixel arrow that tells a call's direction; decoration only.
class CallHistoryDirectionIcon final : public KitWidget {
 public:
  explicit CallHistoryDirectionIcon(QString name) : name_(std::move(name)) {
    setFixedSize(14, 14);
    setExcludedFromAccessibility(true);
  }
  QString iconName() const { return name_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TalvioIcons::paint(painter, QRectF(rect()), name_, colors().inkMuted, 14);
  }

 private:
  QString name_;
};

// What a row offers, each run on the view's behalf.
struct CallHistoryRowActions {
  std::function<void()> callBack;
  std::function<void(QPoint)> openMenu;
  std::function<void()> openChat;
  std::function<void()> remove;
};

// One past call, one node for assistive technology with "Open chat" and
// "Delete entry" (the call-back button keeps its own node inside it). It calls
// back on a tap only when the other party may be called: not blocked, and an
// account not known to be suspended, deactivated or deleted. A long press opens
// the menu at the row's centre, a secondary click where the pointer was
// released, the menu key at the centre too.
class CallHistoryRowWidget final : public KitWidget {
 public:
  CallHistoryRowWidget(ProviderContainer& container, const CallHistoryEntry& entry, CallHistoryRowActions actions)
      : entry_(entry), actions_(std::move(actions)) {
    const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
    setKey(QStringLiteral("calls.row.") + entry.id);
    setMinimumHeight(72);
    setFocusPolicy(Qt::StrongFocus);
    ring_ = new FocusRing(this, {0, true, 0, true});
    hold_.setSingleShot(true);
    hold_.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    // Fires while the button is still down. held_ tells the release that follows that the press
    // was already spent on the menu, so it does not also start a call.
    connect(&hold_, &QTimer::timeout, this, [this] {
      held_ = true;
      actions_.openMenu(centre());
    });
    line_ = new QHBoxLayout(this);
    line_->setContentsMargins(16, 8, 16, 8);
    line_->setSpacing(12);
    avatar_ = new TlAvatar(entry.name, TlAvatarSize::list);
    line_->addWidget(avatar_);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addStretch(1);
    auto* name = new TlText(entry.name, TalvioTypography::strongBody(),
                            entry.isMissedIncoming() ? ColorRole::danger : ColorRole::ink);
    name->setMaxLines(1);
    name->setObjectName(key() + QStringLiteral(".name"));
    column->addWidget(name);
    auto* detailLine = new QHBoxLayout;
    detailLine->setSpacing(4);
    auto* direction = new CallHistoryDirectionIcon(
        entry.direction == CallDirection::outgoing ? tlIcon("arrow-up-right") : tlIcon("arrow-down-left"));
    direction->setObjectName(key() + QStringLiteral(".direction"));
    detailLine->addWidget(direction);
    // Worked out once, against the time at which the row is built. The row keeps this text, which
    // is also part of its accessible label, until it is built again.
    detail_ = callHistoryDetail(entry, texts, Clock::current().now(), callHistoryUses24HourClock());
    auto* detail = new TlText(detail_, TalvioTypography::small().tabular(), ColorRole::inkMuted);
    detail->setMaxLines(1);
    detail->setObjectName(key() + QStringLiteral(".detail"));
    detailLine->addWidget(detail, 1);
    column->addLayout(detailLine);
    column->addStretch(1);
    line_->addLayout(column, 1);
    back_ = new TlButton;
    back_->setKey(key() + QStringLiteral(".call"));
    back_->setIcon(entry.media == CallMedia::video ? tlIcon("video") : tlIcon("phone"));
    // The button shows just its icon, so the tooltip and the accessible name have to say whom it
    // calls.
    back_->setLabel(std::nullopt);
    back_->setSize(TlButtonSize::medium);
    back_->setTooltip(texts.callsCallPerson(entry.name));
    back_->setAccessibleName(texts.callsCallPerson(entry.name));
    back_->setVariant(TlButtonVariant::ghost);
    back_->setOnPressed([this] { actions_.callBack(); });
    line_->addWidget(back_);
    addAccessiblePart(back_);
    // The listeners end in refresh(), which changes the avatar and the call button, so they are
    // attached after both exist. The last refresh() settles the button and cursor from whatever is
    // known by then.
    follow(container);
    refresh();
  }

  // A block decides first. An unknown status counts as callable, so the button is there while the
  // person loads or after loading failed; a known status other than active takes it away.
  bool mayCall() const {
    if (blocked_) return false;
    return !status_ || *status_ == AccountStatus::active;
  }
  // A blocked person appears offline whatever the presence says.
  bool online() const { return !blocked_ && online_; }

  QAccessible::Role accessibleRole() const override { return QAccessible::ListItem; }
  QString accessibleLabel() const override { return entry_.name + QStringLiteral(", ") + detail_; }
  QStringList accessibleCustomActions() const override {
    return {historyTexts(this).openChat(), historyTexts(this).deleteEntry()};
  }
  // Actions arrive by their translated text, so the comparison must use the same strings that
  // accessibleCustomActions() returned. An unknown name gives false and does nothing.
  bool runAccessibleCustomAction(const QString& name) override {
    if (name == historyTexts(this).openChat()) {
      actions_.openChat();
      return true;
    }
    if (name == historyTexts(this).deleteEntry()) {
      actions_.remove();
      return true;
    }
    return false;
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      held_ = false;
      hold_.start();
    }
    KitWidget::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // A drag (a scroll by touch) is no press and hold.
    if (hold_.isActive() && !rect().contains(event->position().toPoint())) hold_.stop();
    KitWidget::mouseMoveEvent(event);
  }
  // Stopping the timer first keeps the menu from opening after a short press. With a hold interval
  // of 500 ms, a release after 200 ms is a tap, while one after 700 ms finds held_ set and does
  // nothing more. A release outside the row is no tap either.
  void mouseReleaseEvent(QMouseEvent* event) override {
    hold_.stop();
    if (event->button() == Qt::RightButton) {
      actions_.openMenu(event->globalPosition().toPoint());
    } else if (event->button() == Qt::LeftButton && !held_ && rect().contains(event->position().toPoint())) {
      tap();
    }
    held_ = false;
  }
  void keyPressEvent(QKeyEvent* event) override {
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
      actions_.openMenu(centre());
      event->accept();
      return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        event->modifiers() == Qt::NoModifier) {
      tap();
      event->accept();
      return;
    }
    KitWidget::keyPressEvent(event);
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    // A pointer's secondary click arrives as its release; the menu key opens at the centre.
    if (event->reason() == QContextMenuEvent::Keyboard) actions_.openMenu(centre());
    event->accept();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), colors().surface);
  }

 private:
  // Each listener stores its own part of the state and calls refresh(), which reads all parts
  // together, so the order in which the three sources report does not matter.
  void follow(ProviderContainer& container) {
    lifetime_ += container.listen(
        shownBlockedProvider(entry_.peerId),
        [this](bool blocked) {
          blocked_ = blocked;
          refresh();
        },
        true);
    lifetime_ += container.listen(
        chatPersonProvider(entry_.peerId),
        [this](const AsyncValue<std::optional<Person>>& person) {
          // Unknown while loading, after an error and for a person not found.
          const auto* known = person.valueOrNull();
          // Two layers have to be present: the pointer is null when there is no value, and the
          // optional behind it is empty when no such person was found. Both cases reset status_ to
          // unknown, so an older status does not linger.
          status_ = known && *known ? std::optional<AccountStatus>((*known)->accountStatus) : std::nullopt;
          refresh();
        },
        true);
    lifetime_ += container.listen(
        personPresenceProvider(entry_.peerId),
        [this](const AsyncValue<std::optional<Presence>>& presence) {
          const auto* value = presence.valueOrNull();
          online_ = value && *value && (*value)->isOnline;
          refresh();
        },
        true);
  }

  void refresh() {
    if (!back_) return;
    const bool may = mayCall();
    back_->setVisible(may);
    setCursor(may ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The avatar is given its online state when constructed, so a change needs a new one.
    // Comparing first avoids replacing it on updates that leave that state alone, and
    // replaceWidget() keeps its place at the start of the row.
    if (avatar_->online() != online()) {
      auto* next = new TlAvatar(entry_.name, TlAvatarSize::list, false, online());
      next->setObjectName(key() + QStringLiteral(".avatar"));
      line_->replaceWidget(avatar_, next);
      delete avatar_;
      avatar_ = next;
    }
  }

  // The row keeps its focus, menu and custom actions when calling is not possible; just the tap
  // and the Enter or Space key do nothing then.
  void tap() {
    if (mayCall()) actions_.callBack();
  }
  // In screen coordinates, like the pointer position that a secondary click passes to openMenu.
  QPoint centre() const { return mapToGlobal(rect().center()); }

  CallHistoryEntry entry_;
  CallHistoryRowActions actions_;
  QString detail_;
  QHBoxLayout* line_ = nullptr;
  TlAvatar* avatar_ = nullptr;
  TlButton* back_ = nullptr;
  FocusRing* ring_ = nullptr;
  QTimer hold_;
  bool held_ = false;
  bool blocked_ = false;
  bool online_ = false;
  std::optional<AccountStatus> status_;
  // Declared last and so destroyed first, before the fields that the listeners write to.
  Lifetime lifetime_;
};

}  // namespace

// The layout and the chips come before the listeners, because rebuildBody() puts the body into
// root_ below the chips.
CallHistoryView::CallHistoryView(ProviderContainer& container, bool inDialog, std::function<void()> onLeave,
                                 QWidget* parent)
    : QWidget(parent), container_(container), inDialog_(inDialog), onLeave_(std::move(onLeave)) {
  setObjectName(QStringLiteral("calls.view"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  buildChips();
  lifetime_ += container_.listen(
      missedCallCountProvider,
      [this](const AsyncValue<int>& count) {
        // A count that is loading or failed is taken as zero, which makes markSeenIfShown() do
        // nothing.
        missed_ = count.valueOrNull() ? *count.valueOrNull() : 0;
        markSeenIfShown();
      },
      true);
  lifetime_ += container_.listen(
      callHistoryProvider,
      [this](const AsyncValue<QList<CallHistoryEntry>>& history) {
        // A state without data leaves the last list in entries_, so a reload does not blank the
        // view. failed_ needs an error that comes without a list: a failed reload that still
        // carries its old value goes on showing it.
        if (const auto* data = history.valueOrNull()) entries_ = *data;
        failed_ = history.hasError() && !history.valueOrNull();
        rebuildBody();
      },
      true);
}

// The count may have arrived while the view was hidden, when markSeenIfShown() returned early;
// this is the second chance.
void CallHistoryView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  markSeenIfShown();
}

// markingSeen_ keeps a change of the count or another show event from sending a second request
// while one is under way. The flag is cleared on success and on failure alike, so a later trigger
// can try again.
void CallHistoryView::markSeenIfShown() {
  if (missed_ == 0 || markingSeen_ || !isVisible()) return;
  markingSeen_ = true;
  lifetime_.run(container_.read(callHistoryActionsProvider)->markMissedSeen(),
                [this](Result<void>) { markingSeen_ = false; });
}

// Filters the entries already held, without loading anything. filter_ is set first because
// rebuildBody() reads it.
void CallHistoryView::setFilter(CallHistoryFilter filter) {
  filter_ = filter;
  // The chips stay (a keyboard user keeps the focus on the one pressed); only their states follow.
  if (auto* all = chips_->findChild<TlChip*>(QStringLiteral("calls.filter.all"))) {
    all->setSelected(filter == CallHistoryFilter::all);
  }
  if (auto* missed = chips_->findChild<TlChip*>(QStringLiteral("calls.filter.missed"))) {
    missed->setSelected(filter == CallHistoryFilter::missed);
  }
  rebuildBody();
}

void CallHistoryView::buildChips() {
  auto* strip = new TlRuledStrip(false);
  strip->setObjectName(QStringLiteral("calls.chips"));
  auto* line = new QVBoxLayout(strip);
  line->setContentsMargins(16, inDialog_ ? 12 : 4, 16, 12);
  std::vector<QWidget*> chips;
  for (const auto& [filter, label, key] :
       {std::tuple{CallHistoryFilter::all, historyTexts(this).filterAll(), QStringLiteral("calls.filter.all")},
        std::tuple{CallHistoryFilter::missed, historyTexts(this).filterMissed(),
                   QStringLiteral("calls.filter.missed")}}) {
    // The callback outlives the tuples of this loop, so it carries its own copy of the value.
    const CallHistoryFilter chosen = filter;
    auto* chip = new TlChip(label, filter_ == filter, lifetime_.bind([this, chosen] { setFilter(chosen); }),
                            inDialog_ ? 36 : 44);
    chip->setKey(key);
    chips.push_back(chip);
  }
  line->addWidget(new TlWrap(std::move(chips), 8, 8, Qt::AlignLeft));
  // Index 0 keeps the strip at the top, above the body that rebuildBody() appends.
  root_->insertWidget(0, strip);
  chips_ = strip;
}

// Picks one of five bodies, and the order of the tests matters: failure, nothing loaded yet, no
// calls at all, none that pass the filter, and the list. With three answered calls and the missed
// filter, entries_ is not empty but shown is, so the user reads that there are no missed calls
// rather than that there is no history.
void CallHistoryView::rebuildBody() {
  const CallTexts& words = historyTexts(this);
  QWidget* next = nullptr;
  // The old list leaves with the old body, so the pointer is cleared first and set again just in
  // the branch that builds a list.
  list_ = nullptr;
  if (failed_) {
    next = new TlFullScreenState({QStringLiteral("phone"), words.loadFailedTitle(), words.loadFailedBody(),
                                  TlStateTone::neutral, TlStateLayout::centered,
                                  {TlStateAction{words.tryAgain(),
                                                 lifetime_.bind([this] { container_.invalidate(callHistoryProvider); }),
                                                 TlButtonVariant::secondary, QStringLiteral("calls.retry")}}});
    next->setObjectName(QStringLiteral("calls.failed"));
  } else if (!entries_) {
    // Blank until the first list arrives, so the text for an empty history does not flash up while
    // loading.
    next = new QWidget;
  } else if (entries_->isEmpty()) {
    next = new TlFullScreenState({QStringLiteral("phone"), words.emptyTitle(), words.emptyBody(), TlStateTone::brand,
                                  TlStateLayout::centered, {}});
    next->setObjectName(QStringLiteral("calls.empty"));
  } else {
    const QList<CallHistoryEntry> shown = applyFilter(filter_, *entries_);
    if (shown.isEmpty()) {
      next = new TlFullScreenState({QStringLiteral("phone-x"), words.noMissedCalls(), std::nullopt, TlStateTone::brand,
                                    TlStateLayout::centered, {}});
      next->setObjectName(QStringLiteral("calls.missedEmpty"));
    } else {
      list_ = new TlVirtualList;
      list_->setObjectName(QStringLiteral("calls.list"));
      // Rows are requested by key after this function has returned, so the delegate shares
      // ownership of the map. Ids must be unique within the list: for a repeated id the map keeps
      // the entry inserted last, and both keys would show that one.
      auto byId = std::make_shared<QHash<QString, CallHistoryEntry>>();
      QStringList ids;
      for (const CallHistoryEntry& entry : shown) {
        byId->insert(entry.id, entry);
        ids << entry.id;
      }
      list_->setEstimatedRowHeight(72);
      list_->setSingleTabStop(true);
      // The fixed 72 matches the estimate above and the row's minimum height, so ten rows take 720
      // pixels without any being built to measure them. A change of the row's height has to be
      // made in all three places.
      list_->setDelegate({.build = [this, byId](const QString& key) -> QWidget* { return buildRow(byId->value(key)); },
                          .measure = [](const QString&, int) { return 72; }});
      list_->setKeys(ids);
      next = list_;
    }
  }
  // The new body takes the old one's place in the layout. The old one is hidden and detached at
  // once but deleted later, since the rebuild may have been started by a control inside it, such
  // as the retry button, whose handler is still running.
  if (body_) {
    root_->replaceWidget(body_, next);
    body_->hide();
    body_->setParent(nullptr);
    body_->deleteLater();
  } else {
    root_->addWidget(next, 1);
  }
  body_ = next;
}

// Each callback holds its own copy of the entry, so it stays valid when a reload replaces
// entries_. The menu callback starts a coroutine and does not wait for it.
QWidget* CallHistoryView::buildRow(const CallHistoryEntry& entry) {
  return new CallHistoryRowWidget(
      container_, entry,
      CallHistoryRowActions{lifetime_.bind([this, entry] { callBack(entry); }),
                            lifetime_.bind([this, entry](QPoint at) { spawn(openMenu(entry, at)); }),
                            lifetime_.bind([this, entry] { openChat(entry); }),
                            lifetime_.bind([this, entry] { remove(entry); })});
}

// Calls with the same media as the past call, so a video entry starts a video call. Leaving comes
// last because it may close the dialog that holds this view.
void CallHistoryView::callBack(const CallHistoryEntry& entry) {
  startCallWith(container_, CallPeer{entry.peerId, entry.name, entry.chatId}, entry.media);
  if (onLeave_) onLeave_();
}

void CallHistoryView::openChat(const CallHistoryEntry& entry) {
  // Taken before onLeave_(), which may close the dialog around this view. The chat opens
  // independently of the view, and if that fails after the view is gone, the null pointer means no
  // message is shown.
  QPointer<QWidget> self(this);
  if (onLeave_) onLeave_();
  spawn(openChatWithPeer(container_, CallPeer{entry.peerId, entry.name, entry.chatId}, false, [self] {
    if (!self) return;
    if (auto* messenger = SnackBarMessenger::of(self)) {
      messenger->hideCurrentSnackBar();
      messenger->showSnackBar(SnackBar{historyTexts(self).chatNotOpened(), std::chrono::seconds(4), {}});
    }
  }));
}

// Success is silent; a failure is told in a snack bar, which first takes down the one on display.
// Without a messenger around the view the failure goes unreported.
void CallHistoryView::remove(const CallHistoryEntry& entry) {
  lifetime_.run(container_.read(callHistoryActionsProvider)->remove(entry.id), [this](Result<void> removed) {
    if (!removed.err()) return;
    if (auto* messenger = SnackBarMessenger::of(this)) {
      messenger->hideCurrentSnackBar();
      messenger->showSnackBar(SnackBar{historyTexts(this).deleteFailed(), std::chrono::seconds(4), {}});
    }
  });
}

// The entry is taken by value because the coroutine goes on after its caller has returned, when a
// reference could dangle.
QCoro::Task<> CallHistoryView::openMenu(CallHistoryEntry entry, QPoint at) {
  // Taken before the wait, since the view may be destroyed while the menu is open. After the wait
  // it has to be tested before any member is touched.
  const LifetimeGuard alive = lifetime_.guard();
  auto menu = showTlContextMenu(this, at,
                                {TlMenuItem{QVariant(0), QStringLiteral("message-circle"),
                                            historyTexts(this).openChat(), QStringLiteral("calls.menu.openChat")},
                                 TlMenuItem{QVariant(1), QStringLiteral("trash"), historyTexts(this).deleteEntry(),
                                            QStringLiteral("calls.menu.delete"), true}});
  const std::optional<QVariant> chosen = co_await std::move(menu);
  // An empty choice means the menu closed without a pick, and nothing happens.
  if (!alive || !chosen) co_return;
  // The numbers are the values given to the menu items above: 0 opens the chat, 1 deletes the
  // entry.
  if (chosen->toInt() == 0) {
    openChat(entry);
  } else {
    remove(entry);
  }
}

// Finishes when the dialog's route delivers its result, so a caller can await the closing; the
// result itself is dropped. The opener is used just before the wait. The container is held by
// reference and must outlive the dialog.
QCoro::Task<> showCallsDialog(QWidget* opener, ProviderContainer& container) {
  TlFramedDialog::Params params;
  params.title = historyTexts(opener).callsTitle();
  params.closeKey = QStringLiteral("calls.dialog.close");
  params.maxWidth = 420;
  params.height = 520;
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* dialog = new TlFramedDialog(std::move(params), holder);
  dialog->setObjectName(QStringLiteral("calls.dialog"));
  // The view is a child of the dialog and its leave callback points back to it. The weak pointer
  // turns a call made after the dialog is gone into a no-op.
  QPointer<TlFramedDialog> guard(dialog);
  layout->addWidget(new CallHistoryView(container, true, [guard] {
    if (guard) TlModalRoute::closeFrom(guard.data());
  }));
  TlModalRoute* route = TlModalRoute::open(opener, dialog, historyTexts(opener).close());
  auto waiting = route->result();
  co_await std::move(waiting);
}

}  // namespace talvio
