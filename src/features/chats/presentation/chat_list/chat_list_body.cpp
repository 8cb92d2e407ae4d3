#include "features/chats/presentation/chat_list/chat_list_body.h"

#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_scroll.h"
#include "features/chats/application/chat_list_providers.h"
#include "features/chats/presentation/chat_list/chat_list_row.h"
#include "features/chats/presentation/chat_list/chat_list_skeleton.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_texts.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

namespace talvio {

namespace {
// Rows kept beyond each edge of the viewport, so a short scroll finds them ready.
constexpr int kOverscanRows = 4;
}  // namespace

ChatListBody::ChatListBody(ProviderContainer& container, bool twoPane, std::optional<QString> selectedChatId,
                           std::function<void(const QString&)> onOpenChat, QWidget* parent)
    : QWidget(parent),
      container_(container),
      twoPane_(twoPane),
      selected_(std::move(selectedChatId)),
      onOpenChat_(std::move(onOpenChat)) {
  setLayout(new QVBoxLayout);
  layout()->setContentsMargins(0, 0, 0, 0);
  subscription_ = container_.listen(
      chatListProvider, [this](const ChatListState& state) { onState(state); }, true);
}

ChatListBody::~ChatListBody() { subscription_.close(); }

std::optional<QString> ChatListBody::idOfRowKey(const QString& key) {
  if (!key.startsWith(rowKeyPrefix)) return std::nullopt;
  return key.mid(rowKeyPrefix.size());
}

void ChatListBody::setSelectedChat(std::optional<QString> chatId) {
  selected_ = std::move(chatId);
  for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) it.value()->setSelected(selected_ == it.key());
}

void ChatListBody::onState(const ChatListState& state) {
  state_ = state;
  entries_.clear();
  if (const auto* ready = state.as<ChatListReady>()) {
    entries_.reserve(ready->entries.size());
    for (const ChatListEntry& entry : ready->entries) entries_.insert(entry.id, entry);
  }
  const ChatListLayout next = state.layout();
  if (!hasLayout_ || next != layout_) {
    const bool sameView = hasLayout_ && next.view == layout_.view && next.view == ChatListView::list;
    layout_ = next;
    hasLayout_ = true;
    positions_.clear();
    for (int i = 0; i < layout_.rowIds.size(); ++i) positions_.insert(layout_.rowIds[i], i);
    if (!sameView) showView();
  }
  placeRows();
}

void ChatListBody::showView() {
  if (view_) view_->deleteLater();
  for (ChatListRow* row : std::as_const(rows_)) row->deleteLater();
  rows_.clear();
  scroll_ = nullptr;
  canvas_ = nullptr;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  QWidget* view = nullptr;
  switch (layout_.view) {
    case ChatListView::loading:
      view = new ChatListSkeleton(twoPane_);
      break;
    case ChatListView::failed: {
      TlFullScreenStateParams params;
      params.icon = QStringLiteral("wifi-off");
      params.title = ChatTexts::of(texts).chatListErrorTitle();
      params.body = ChatTexts::of(texts).chatListErrorBody();
      params.compact = twoPane_;
      params.actions.push_back(TlStateAction{ChatTexts::of(texts).chatListRetry(), [this] { container_.invalidate(chatListChatsProvider); },
                                             TlButtonVariant::primary, QStringLiteral("chatList.retry")});
      view = new TlFullScreenState(params);
      view->setObjectName(QStringLiteral("chatList.error"));
      break;
    }
    case ChatListView::empty: {
      TlFullScreenStateParams params;
      params.icon = QStringLiteral("message-circle");
      params.title = ChatTexts::of(texts).chatListEmptyTitle();
      params.body = twoPane_ ? ChatTexts::of(texts).chatListEmptyBodyWide() : ChatTexts::of(texts).chatListEmptyBodyNarrow();
      params.tone = TlStateTone::brand;
      params.compact = twoPane_;
      view = new TlFullScreenState(params);
      view->setObjectName(QStringLiteral("chatList.empty"));
      break;
    }
    case ChatListView::noResults: {
      TlFullScreenStateParams params;
      params.icon = QStringLiteral("search");
      params.title = texts.chatListNoResultsTitle(layout_.query);
      params.body = ChatTexts::of(texts).chatListNoResultsBody();
      params.compact = twoPane_;
      view = new TlFullScreenState(params);
      view->setObjectName(QStringLiteral("chatList.noResults"));
      break;
    }
    case ChatListView::list: {
      scroll_ = new TlScrollView;
      scroll_->setObjectName(QStringLiteral("chatList.list"));
      canvas_ = new QWidget;
      canvas_->setAutoFillBackground(false);
      static_cast<TlScrollView*>(scroll_)->setPage(canvas_);
      scroll_->viewport()->installEventFilter(this);
      connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Scrolling closes any open swipe row.
        if (value != lastScroll_ && holder_->value()) holder_->set(std::nullopt);
        lastScroll_ = value;
        placeRows();
      });
      view = scroll_;
      break;
    }
  }
  view_ = view;
  layout()->addWidget(view);
}

void ChatListBody::placeRows() {
  if (!canvas_ || !scroll_) return;
  const int height = rowHeight();
  const int count = static_cast<int>(layout_.rowIds.size());
  canvas_->setMinimumHeight(count * height);
  canvas_->setMaximumHeight(count * height);
  const int top = scroll_->verticalScrollBar()->value();
  const int viewport = std::max(scroll_->viewport()->height(), height);
  const int first = std::max(0, top / height - kOverscanRows);
  const int last = std::min(count - 1, (top + viewport) / height + kOverscanRows);

  QSet<QString> visible;
  for (int i = first; i <= last; ++i) visible.insert(layout_.rowIds[i]);
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (visible.contains(it.key())) {
      ++it;
      continue;
    }
    it.value()->deleteLater();
    it = rows_.erase(it);
  }
  for (int i = first; i <= last; ++i) {
    const QString& id = layout_.rowIds[i];
    ChatListRow* row = rows_.value(id);
    if (!row) {
      row = new ChatListRow(
          container_, id, holder_, [this, id] { if (onOpenChat_) onOpenChat_(id); }, twoPane_, canvas_);
      row->setSelected(selected_ == id);
      rows_.insert(id, row);
      row->show();
    }
    const auto entry = entries_.constFind(id);
    row->setEntry(entry == entries_.constEnd() ? std::nullopt : std::optional<ChatListEntry>(*entry));
    row->setGeometry(0, positions_.value(id) * height, canvas_->width(), height);
  }
}

bool ChatListBody::eventFilter(QObject* watched, QEvent* event) {
  if (scroll_ && watched == scroll_->viewport() && event->type() == QEvent::Resize) placeRows();
  return QWidget::eventFilter(watched, event);
}

void ChatListBody::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeRows();
}

}  // namespace talvio
