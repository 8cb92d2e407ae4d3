/*
 * Turns each chat list state into one visible view and keeps the realised rows in step with it.
 * onState stores the state and indexes its entries, swaps the view if the layout calls for it,
 * hands the list its row keys, and then pushes entries into the rows. The list asks buildRow for a
 * row when it needs one, and rows_ holds those rows by chat id without owning them. The same
 * holder_ goes to each row, which is how a scroll here can close a swipe there.
 */
#include "features/chats/presentation/chat_list/chat_list_body.h"

#include "core/theme/talvio_icons.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/router/navigator_view.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/chats/application/chat_list_providers.h"
#include "features/chats/presentation/chat_list/chat_list_row.h"
#include "features/chats/presentation/chat_list/chat_list_skeleton.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace talvio {

ChatListBody::ChatListBody(ProviderContainer& container, bool twoPane, std::optional<QString> selectedChatId,
                           std::function<void(const QString&)> onOpenChat, QWidget* parent)
    : QWidget(parent),
      container_(container),
      twoPane_(twoPane),
      selected_(std::move(selectedChatId)),
      onOpenChat_(std::move(onOpenChat)) {
  setLayout(new QVBoxLayout);
  layout()->setContentsMargins(0, 0, 0, 0);
  // Listening starts last: onState puts its view into the layout, so the layout has to exist by
  // then.
  lifetime_ += container_.listen(
      chatListProvider, [this](const ChatListState& state) { onState(state); }, true);
}

std::optional<QString> ChatListBody::idOfRowKey(const QString& key) {
  // "chatList.row.c1" gives "c1"; a key without the prefix gives none.
  if (!key.startsWith(rowKeyPrefix)) return std::nullopt;
  return key.mid(rowKeyPrefix.size());
}

void ChatListBody::setSelectedChat(std::optional<QString> chatId) {
  selected_ = std::move(chatId);
  for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) it.value()->setSelected(selected_ == it.key());
}

QAbstractScrollArea* ChatListBody::list() const { return list_; }

void ChatListBody::onState(const ChatListState& state) {
  // The state and its index are replaced before the view or the keys change, because rows built
  // from here on look up their entry through entryOf.
  state_ = state;
  entryIndex_.clear();
  if (const auto* ready = state_.as<ChatListReady>()) {
    entryIndex_.reserve(ready->entries.size());
    for (qsizetype i = 0; i < ready->entries.size(); ++i) entryIndex_.insert(ready->entries[i].id, i);
  }
  const ChatListLayout next = state.layout();
  if (!hasLayout_ || next != layout_) {
    // Only a change from list to list keeps its view, and with it the scroll position and the
    // rows. The other views are rebuilt on a layout change, since their texts are fixed when
    // built: the no-results title, for one, holds the query.
    const bool sameView = hasLayout_ && next.view == layout_.view && next.view == ChatListView::list;
    layout_ = next;
    hasLayout_ = true;
    if (!sameView) showView();
    // showView has just set or cleared list_, so the keys go to the current list and the other
    // views skip this step.
    if (list_) {
      QStringList keys;
      keys.reserve(layout_.rowIds.size());
      for (const QString& id : layout_.rowIds) keys.append(rowKeyOf(id));
      list_->setKeys(keys);
    }
  }
  // Runs even when the layout is unchanged: a new unread count, for example, reaches its row here
  // without a new view.
  syncRows();
}

std::optional<ChatListEntry> ChatListBody::entryOf(const QString& chatId) const {
  const auto* ready = state_.as<ChatListReady>();
  const auto at = entryIndex_.constFind(chatId);
  // A row can ask for a chat that has left the state, or while the state is not ready; it then
  // gets no entry and shows no item.
  if (!ready || at == entryIndex_.constEnd()) return std::nullopt;
  return ready->entries.at(*at);
}

void ChatListBody::syncRows() {
  for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) it.value()->setEntry(entryOf(it.key()));
}

QWidget* ChatListBody::buildRow(const QString& key) {
  const QString id = idOfRowKey(key).value_or(key);
  auto* row = new ChatListRow(
      container_, id, holder_,
      [this, id] {
        if (onOpenChat_) onOpenChat_(id);
      },
      twoPane_);
  // The selection goes in before the entry: without an entry the row only notes it, and setEntry
  // then builds the item once with the right look.
  row->setSelected(selected_ == id);
  row->setEntry(entryOf(id));
  rows_.insert(id, row);
  // Rows outlive this body's members while its base class deletes them.
  connect(row, &QObject::destroyed, this, lifetime_.bind([this, id, row](QObject*) {
    // An old row may be destroyed after a new one for the same chat was added, as showView deletes
    // the old list late. Comparing the pointers keeps the new row registered.
    if (rows_.value(id) == row) rows_.remove(id);
  }));
  return row;
}

void ChatListBody::showView() {
  // The old view may be running the press that led here: it goes later, but
  // out of sight now, so the next frame paints the new view alone.
  if (view_) {
    view_->hide();
    view_->deleteLater();
  }
  // The old rows live on until their deferred deletion, but from here on syncRows and
  // setSelectedChat no longer reach them.
  rows_.clear();
  list_ = nullptr;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  QWidget* view = nullptr;
  switch (layout_.view) {
    case ChatListView::loading:
      view = new ChatListSkeleton(twoPane_);
      break;
    case ChatListView::failed: {
      TlFullScreenStateParams params;
      params.icon = tlIcon("wifi-off");
      params.title = texts.chats().chatListErrorTitle();
      params.body = texts.chats().chatListErrorBody();
      params.compact = twoPane_;
      // Retry only invalidates the read. This view stays until the next state arrives through
      // onState.
      params.actions.push_back(TlStateAction{texts.chats().chatListRetry(),
                                             [this] { container_.invalidate(chatListReadProvider); },
                                             TlButtonVariant::primary, QStringLiteral("chatList.retry")});
      view = new TlFullScreenState(params);
      view->setObjectName(QStringLiteral("chatList.error"));
      break;
    }
    case ChatListView::empty: {
      TlFullScreenStateParams params;
      params.icon = tlIcon("message-circle");
      params.title = texts.chats().chatListEmptyTitle();
      params.body = twoPane_ ? texts.chats().chatListEmptyBodyWide() : texts.chats().chatListEmptyBodyNarrow();
      params.tone = TlStateTone::brand;
      params.compact = twoPane_;
      view = new TlFullScreenState(params);
      view->setObjectName(QStringLiteral("chatList.empty"));
      break;
    }
    case ChatListView::noResults: {
      TlFullScreenStateParams params;
      params.icon = tlIcon("search");
      params.title = texts.chatListNoResultsTitle(layout_.query);
      params.body = texts.chats().chatListNoResultsBody();
      params.compact = twoPane_;
      view = new TlFullScreenState(params);
      view->setObjectName(QStringLiteral("chatList.noResults"));
      break;
    }
    case ChatListView::list: {
      list_ = new TlVirtualList;
      list_->setObjectName(QStringLiteral("chatList.list"));
      list_->setEstimatedRowHeight(rowHeight());
      list_->setSingleTabStop(true);
      list_->setAccessibleName(AppLocalizations::ofOrEnglish(this).navChats());
      NavigatorView::markInitialFocus(list_);
      // twoPane_ is fixed for the life of the body, so the height can be captured once and serves
      // as both the estimate and the real height: 64 in two panes, 72 in one.
      const int height = rowHeight();
      list_->setDelegate(TlVirtualListDelegate{[this](const QString& key) { return buildRow(key); },
                                               [height](const QString&, int) { return height; }});
      connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Scrolling closes any open swipe row.
        if (value != lastScroll_ && holder_->value()) holder_->set(std::nullopt);
        lastScroll_ = value;
      });
      view = list_;
      break;
    }
  }
  view_ = view;
  layout()->addWidget(view);
  // Shown now rather than at the layout's next turn: the frame that drops the
  // old view paints this one.
  view->show();
}

}  // namespace talvio
