#include "features/calls/presentation/history/call_history_view.h"

#include "core/theme/talvio_icons.h"
#include "core/di/di.h"
#include "core/theme/talvio_typography.h"
#include "core/utils/clock.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_context_menu.h"
#include "core/widgets/tl_framed_dialog.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/calls/application/call_actions.h"
#include "features/calls/application/call_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/call_texts.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace talvio {

namespace {

const CallTexts& historyTexts() { return CallTexts::of(AppLocalizations::english()); }

// A row of the history: tap calls back, secondary click or long press opens the menu.
class CallHistoryRowWidget final : public QWidget {
 public:
  CallHistoryRowWidget(std::function<void()> onTap, std::function<void(QPoint)> onMenu)
      : onTap_(std::move(onTap)), onMenu_(std::move(onMenu)) {
    setMinimumHeight(72);
    setAttribute(Qt::WA_StyledBackground, false);
    if (onTap_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::RightButton) {
      onMenu_(event->globalPosition().toPoint());
    } else if (event->button() == Qt::LeftButton && onTap_) {
      onTap_();
    }
  }

 private:
  std::function<void()> onTap_;
  std::function<void(QPoint)> onMenu_;
};

}  // namespace

CallHistoryView::CallHistoryView(ProviderContainer& container, bool inDialog, std::function<void()> onLeave,
                                 QWidget* parent)
    : QWidget(parent), container_(container), inDialog_(inDialog), onLeave_(std::move(onLeave)) {
  setObjectName(QStringLiteral("calls.view"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  rebuildChips();
  lifetime_ += container_.listen(
      missedCallCountProvider,
      [this](const AsyncValue<int>& count) {
        missed_ = count.valueOrNull() ? *count.valueOrNull() : 0;
        markSeenIfShown();
      },
      true);
  lifetime_ += container_.listen(
      callHistoryProvider,
      [this](const AsyncValue<QList<CallHistoryEntry>>& history) {
        if (const auto* data = history.valueOrNull()) entries_ = *data;
        failed_ = history.hasError() && !history.valueOrNull();
        rebuildBody();
      },
      true);
}

void CallHistoryView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  markSeenIfShown();
}

void CallHistoryView::markSeenIfShown() {
  if (missed_ == 0 || markingSeen_ || !isVisible()) return;
  markingSeen_ = true;
  lifetime_.run(container_.read(callHistoryActionsProvider)->markMissedSeen(),
                [this](Result<void>) { markingSeen_ = false; });
}

void CallHistoryView::setFilter(CallHistoryFilter filter) {
  filter_ = filter;
  rebuildChips();
  rebuildBody();
}

void CallHistoryView::rebuildChips() {
  auto* strip = new QWidget;
  strip->setObjectName(QStringLiteral("calls.chips"));
  auto* line = new QHBoxLayout(strip);
  line->setContentsMargins(16, inDialog_ ? 12 : 4, 16, 12);
  line->setSpacing(8);
  for (const auto& [filter, label, key] :
       {std::tuple{CallHistoryFilter::all, historyTexts().filterAll(), QStringLiteral("calls.filter.all")},
        std::tuple{CallHistoryFilter::missed, historyTexts().filterMissed(), QStringLiteral("calls.filter.missed")}}) {
    const CallHistoryFilter chosen = filter;
    auto* chip = new TlButton(label, lifetime_.bind([this, chosen] { setFilter(chosen); }),
                              filter_ == filter ? TlButtonVariant::primary : TlButtonVariant::secondary,
                              TlButtonSize::small);
    chip->setKey(key);
    chip->setAccessibleName(label);
    line->addWidget(chip);
  }
  line->addStretch(1);
  if (chips_) {
    root_->replaceWidget(chips_, strip);
    chips_->deleteLater();
  } else {
    root_->insertWidget(0, strip);
  }
  chips_ = strip;
}

void CallHistoryView::rebuildBody() {
  const CallTexts& words = historyTexts();
  QWidget* next = nullptr;
  list_ = nullptr;
  if (failed_) {
    next = new TlFullScreenState({QStringLiteral("phone"), words.loadFailedTitle(), words.loadFailedBody(),
                                  TlStateTone::neutral, TlStateLayout::centered,
                                  {TlStateAction{words.tryAgain(),
                                                 lifetime_.bind([this] { container_.invalidate(callHistoryProvider); }),
                                                 TlButtonVariant::secondary, QStringLiteral("calls.retry")}}});
    next->setObjectName(QStringLiteral("calls.failed"));
  } else if (!entries_) {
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
      auto byId = std::make_shared<QHash<QString, CallHistoryEntry>>();
      QStringList ids;
      for (const CallHistoryEntry& entry : shown) {
        byId->insert(entry.id, entry);
        ids << entry.id;
      }
      list_->setEstimatedRowHeight(72);
      list_->setDelegate({.build = [this, byId](const QString& key) -> QWidget* { return buildRow(byId->value(key)); },
                          .measure = [](const QString&, int) { return 72; }});
      list_->setKeys(ids);
      next = list_;
    }
  }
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

QWidget* CallHistoryView::buildRow(const CallHistoryEntry& entry) {
  const AppLocalizations& texts = AppLocalizations::english();
  auto* row = new CallHistoryRowWidget(lifetime_.bind([this, entry] { callBack(entry); }),
                                       lifetime_.bind([this, entry](QPoint at) { spawn(openMenu(entry, at)); }));
  row->setObjectName(QStringLiteral("calls.row.") + entry.id);
  row->setAccessibleName(entry.name);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(16, 8, 16, 8);
  line->setSpacing(12);
  line->addWidget(new TlAvatar(entry.name, TlAvatarSize::list));
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* name = new TlText(entry.name, TalvioTypography::strongBody(),
                          entry.isMissedIncoming() ? ColorRole::danger : ColorRole::ink);
  name->setMaxLines(1);
  name->setObjectName(QStringLiteral("calls.row.") + entry.id + QStringLiteral(".name"));
  column->addWidget(name);
  auto* detail = new TlText(
      callHistoryDetail(entry, texts, Clock::current().now(), true), TalvioTypography::small().tabular(),
      ColorRole::inkMuted);
  detail->setMaxLines(1);
  detail->setObjectName(QStringLiteral("calls.row.") + entry.id + QStringLiteral(".detail"));
  column->addWidget(detail);
  line->addLayout(column, 1);
  auto* back = new TlButton;
  back->setKey(QStringLiteral("calls.row.") + entry.id + QStringLiteral(".call"));
  back->setIcon(entry.media == CallMedia::video ? tlIcon("video") : tlIcon("phone"));
  back->setLabel(std::nullopt);
  back->setTooltip(texts.callsCallPerson(entry.name));
  back->setAccessibleName(texts.callsCallPerson(entry.name));
  back->setVariant(TlButtonVariant::plain);
  back->setOnPressed(lifetime_.bind([this, entry] { callBack(entry); }));
  line->addWidget(back);
  return row;
}

void CallHistoryView::callBack(const CallHistoryEntry& entry) {
  startCallWith(container_, CallPeer{entry.peerId, entry.name, entry.chatId}, entry.media);
  if (onLeave_) onLeave_();
}

void CallHistoryView::openChat(const CallHistoryEntry& entry) {
  QPointer<QWidget> self(this);
  if (onLeave_) onLeave_();
  spawn(openChatWithPeer(container_, CallPeer{entry.peerId, entry.name, entry.chatId}, false, [self] {
    if (!self) return;
    if (auto* messenger = SnackBarMessenger::of(self)) {
      messenger->hideCurrentSnackBar();
      messenger->showSnackBar(SnackBar{historyTexts().chatNotOpened(), std::chrono::seconds(4), {}});
    }
  }));
}

void CallHistoryView::remove(const CallHistoryEntry& entry) {
  lifetime_.run(container_.read(callHistoryActionsProvider)->remove(entry.id), [this](Result<void> removed) {
    if (!removed.err()) return;
    if (auto* messenger = SnackBarMessenger::of(this)) {
      messenger->hideCurrentSnackBar();
      messenger->showSnackBar(SnackBar{historyTexts().deleteFailed(), std::chrono::seconds(4), {}});
    }
  });
}

QCoro::Task<> CallHistoryView::openMenu(CallHistoryEntry entry, QPoint at) {
  const LifetimeGuard alive = lifetime_.guard();
  auto menu = showTlContextMenu(
      this, at,
      {TlMenuItem{QVariant(0), QStringLiteral("message-circle"), historyTexts().openChat(),
                  QStringLiteral("calls.menu.openChat")},
       TlMenuItem{QVariant(1), QStringLiteral("trash"), historyTexts().deleteEntry(), QStringLiteral("calls.menu.delete"),
                  true}});
  const std::optional<QVariant> chosen = co_await std::move(menu);
  if (!alive || !chosen) co_return;
  if (chosen->toInt() == 0) {
    openChat(entry);
  } else {
    remove(entry);
  }
}

QCoro::Task<> showCallsDialog(QWidget* opener, ProviderContainer& container) {
  TlFramedDialog::Params params;
  params.title = historyTexts().callsTitle();
  params.closeKey = QStringLiteral("calls.dialog.close");
  params.maxWidth = 420;
  params.height = 520;
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* dialog = new TlFramedDialog(std::move(params), holder);
  dialog->setObjectName(QStringLiteral("calls.dialog"));
  QPointer<TlFramedDialog> guard(dialog);
  layout->addWidget(new CallHistoryView(container, true, [guard] {
    if (guard) TlModalRoute::closeFrom(guard.data());
  }));
  TlModalRoute* route = TlModalRoute::open(opener, dialog, historyTexts().close());
  auto waiting = route->result();
  co_await std::move(waiting);
}

}  // namespace talvio
