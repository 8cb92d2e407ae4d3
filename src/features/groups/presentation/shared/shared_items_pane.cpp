/*
 * Shows the newest loaded shared items of one kind as a short preview in the group info pane, and
 * all of them in a tabbed dialog behind a button. The preview renders from its own SharedItems,
 * while the dialog creates a SharedItemsList that loads separately, so the two share no loaded
 * state. A tapped item goes to the opener passed in by the caller; from the dialog it does so
 * after the dialog has been asked to close.
 */
#include "features/groups/presentation/shared/shared_items_pane.h"

#include "core/theme/talvio_icons.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/widgets/layout_clearing.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_framed_dialog.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_modal_route.h"
#include "features/chats/application/chat_list_entry.h"
#include "features/chats/application/chat_providers.h"
#include "features/groups/presentation/shared/shared_items_list.h"
#include "features/groups/presentation/widgets/group_widgets.h"
#include "features/media/presentation/media_viewer.h"
#include "features/media/presentation/shared_media_tile.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"
#include "features/people/presentation/people_surface.h"
#include "l10n/app_localizations.h"
#include "l10n/group_texts.h"
#include "shared/l10n/message_labels.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace talvio {

namespace {

// Sets the order of the tabs in the dialog.
constexpr SharedKind kKinds[] = {SharedKind::media, SharedKind::files, SharedKind::voice};

QString headingOf(SharedKind kind, const AppLocalizations& texts) {
  switch (kind) {
    case SharedKind::media:
      return texts.groups().sharedMediaHeading();
    case SharedKind::files:
      return texts.groups().sharedFilesHeading();
    case SharedKind::voice:
      return texts.groups().sharedVoiceHeading();
  }
  return {};
}

QString tabLabelOf(SharedKind kind, const AppLocalizations& texts) {
  switch (kind) {
    case SharedKind::media:
      return texts.groups().sharedMediaTab();
    case SharedKind::files:
      return texts.groups().sharedFilesTab();
    case SharedKind::voice:
      return texts.groups().sharedVoiceTab();
  }
  return {};
}

// The dialog's body: three tabs over the paged list of the selected kind.
class SharedItemsDialogBody final : public QWidget {
 public:
  SharedItemsDialogBody(ProviderContainer& container, QString chatId, SharedKind kind, SharedItemOpener onOpen)
      : container_(container), chatId_(std::move(chatId)), kind_(kind), onOpen_(std::move(onOpen)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    render();
  }

 private:
  // Rebuilds the tabs and the list together. A tab switch creates a new SharedItemsList, which
  // loads its kind from the first page again, so earlier pages and the scroll position are not
  // kept.
  void render() {
    clearLayout(column_);
    auto* bar = new PeopleSurface(ColorRole::surface, PeopleSurface::Rule::bottom, 0, this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 1);
    row->setSpacing(0);
    for (SharedKind kind : kKinds) {
      auto* tab = new TlButton(
          tabLabelOf(kind, AppLocalizations::ofOrEnglish(this)),
          [this, kind] {
            // Tapping the selected tab changes nothing, which keeps its loaded list in place.
            if (kind == kind_) return;
            kind_ = kind;
            // Not from inside the tapped button's own handler.
            QMetaObject::invokeMethod(
                this, [this] { render(); }, Qt::QueuedConnection);
          },
          kind == kind_ ? TlButtonVariant::secondary : TlButtonVariant::plain, TlButtonSize::medium, bar);
      tab->setKey(QStringLiteral("groupInfo.tab.") + nameOf(kind));
      tab->setFullWidth(true);
      row->addWidget(tab, 1);
    }
    column_->addWidget(bar);
    auto* list = new SharedItemsList(container_, chatId_, kind_,
                                     lifetime_.bind([this](const Message& message, const QList<Message>& loaded) {
                                       // Close first: the caller may move the conversation under the dialog.
                                       const auto onOpen = onOpen_;
                                       if (TlModalRoute* route = TlModalRoute::of(this)) route->close();
                                       if (onOpen) onOpen(message, loaded);
                                     }));
    auto* holder = new PeopleSurface(ColorRole::surface);
    holder->setObjectName(QStringLiteral("groupInfo.sharedDialog.") + nameOf(kind_));
    auto* inner = new QVBoxLayout(holder);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(list);
    column_->addWidget(holder, 1);
  }

  ProviderContainer& container_;
  QString chatId_;
  SharedKind kind_;
  SharedItemOpener onOpen_;
  QVBoxLayout* column_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace

GroupInfoPaneShared::GroupInfoPaneShared(ProviderContainer& container, QString chatId, SharedKind kind,
                                         SharedItemOpener onOpen, QWidget* parent)
    : QWidget(parent), container_(container), chatId_(std::move(chatId)), kind_(kind), onOpen_(std::move(onOpen)) {
  setObjectName(QStringLiteral("groupInfo.pane.") + nameOf(kind_));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  // Only the first load is started here; the preview does not ask for further pages.
  items_ =
      std::make_unique<SharedItems>(SharedItems::fetchFrom(container_.read(messageRepositoryProvider), chatId_, kind_),
                                    lifetime_.bind([this] { render(); }));
  items_->loadFirst();
  render();
}

// Builds the preview anew from the current state on each call; a null body_ means that nothing is
// shown.
void GroupInfoPaneShared::render() {
  if (body_) {
    column_->removeWidget(body_);
    body_->deleteLater();
    body_ = nullptr;
  }
  const SharedItemsState& state = items_->state();
  // Loading, failed or empty: the pane shows nothing for this kind.
  if (state.items.isEmpty()) {
    hide();
    return;
  }
  // Undoes the hide() of an earlier render that had no items yet.
  show();
  body_ = new QWidget(this);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(16, 0, 16, 20);
  column->setSpacing(0);
  column->addWidget(makePaneSectionHeading(headingOf(kind_, AppLocalizations::ofOrEnglish(this)), body_));
  column->addSpacing(4);
  const int shown = std::min<int>(shownItems, static_cast<int>(state.items.size()));
  const QString itemKey = QStringLiteral("groupInfo.pane.") + nameOf(kind_) + QStringLiteral(".item.");
  if (kind_ == SharedKind::media) {
    // Three equal cells 76 high; missing items leave their cell empty.
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    // Runs over the fixed number of cells, not over the items: with two items loaded, the third
    // pass adds an empty cell and the tiles keep their width.
    for (int i = 0; i < shownItems; ++i) {
      if (i >= shown) {
        auto* empty = new QWidget(body_);
        empty->setFixedHeight(76);
        empty->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(empty, 1);
        continue;
      }
      const Message message = state.items[i];
      auto* tile = new SharedMediaTile(
          container_, message,
          [this, message] {
            if (onOpen_) onOpen_(message, items_->state().items);
          },
          body_);
      tile->setFixedHeight(76);
      // The ignored width hint together with the equal stretch makes the cells share the row
      // evenly, whatever size a tile would prefer.
      tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      // The key is worked out within the previewed slice. The slice starts at 0, so i points to
      // the same message in it as in the full list.
      tile->setObjectName(sharedMediaTileKey(state.items.mid(0, shownItems), i));
      row->addWidget(tile, 1);
    }
    column->addLayout(row);
  } else {
    for (int i = 0; i < shown; ++i) {
      const Message message = state.items[i];
      auto* row = makeSharedItemRow(
          container_, message,
          [this, message] {
            if (onOpen_) onOpen_(message, items_->state().items);
          },
          true, body_);
      row->setObjectName(itemKey + message.clientId);
      column->addWidget(row);
    }
  }
  // Exactly shownItems loaded items fit the preview, so the button needs at least one more.
  if (state.items.size() > shownItems) {
    // The dialog works on copies of the id, the kind and the opener, and on a pointer to the
    // container, so it does not read this pane's members once it is open. The container itself
    // must outlive the dialog.
    ProviderContainer* container = &container_;
    const QString chatId = chatId_;
    const SharedKind kind = kind_;
    auto onOpen = onOpen_;
    auto* all = new TlButton(
        AppLocalizations::ofOrEnglish(this).groups().viewAll(),
        [this, container, chatId, kind, onOpen] {
          spawn(showSharedItemsDialog(this, *container, chatId, kind, onOpen));
        },
        TlButtonVariant::ghost, TlButtonSize::desktop, body_);
    all->setKey(QStringLiteral("groupInfo.viewAll.") + nameOf(kind_));
    column->addWidget(all, 0, Qt::AlignLeft);
  }
  column_->addWidget(body_);
}

// A coroutine, so the id, the kind and the opener are taken by value and live in its frame; the
// container is a reference and must stay valid until the task ends.
QCoro::Task<> showSharedItemsDialog(QWidget* context, ProviderContainer& container, QString chatId, SharedKind kind,
                                    SharedItemOpener onOpen) {
  ProviderContainer* containerPtr = &container;
  // The builder captures everything by value, so it does not depend on this function's parameters
  // when it is called.
  auto showing = showTlFramedDialog(context, [containerPtr, chatId, kind, onOpen]() -> QWidget* {
    QString title;
    const AsyncValue<std::optional<Chat>> chat = containerPtr->read(openChatProvider(chatId));
    // Two checks: the chat's value may not be loaded, and a loaded value may hold no chat. In both
    // cases the title stays empty. It is read once, so a later change of the chat's name does not
    // reach an open dialog.
    if (chat.valueOrNull() && *chat.valueOrNull()) title = chatTitleOf(**chat.valueOrNull());
    auto* body = new SharedItemsDialogBody(*containerPtr, chatId, kind, onOpen);
    auto* dialog = new TlFramedDialog(
        {.title = title, .maxWidth = 480, .height = 600, .closeKey = QStringLiteral("groupInfo.sharedDialog.close")},
        body);
    dialog->setObjectName(QStringLiteral("groupInfo.sharedDialog"));
    return dialog;
  });
  // The returned task finishes when the dialog's own task does.
  co_await std::move(showing);
}

// Photos and videos go to the viewer, anything else becomes a jump request for the chat. Unlike
// openSharedItem() it does not navigate, so the current route stays as it is.
void openSharedItemInPane(QWidget* context, ProviderContainer& container, const QString& chatId,
                          const Message& message, const QList<Message>& loaded) {
  if (message.content.as<ImageContent>() || message.content.as<VideoContent>()) {
    openSharedMedia(context, container, message, loaded);
    return;
  }
  // Without an id there is nothing to jump to, and the tap is ignored.
  if (!message.id) return;
  container.read(chatJumpProvider(chatId).notifier())->jumpTo(*message.id, message.seq);
}

}  // namespace talvio
