/*
 * Shows the full, searchable member list of a group, as a routed screen or inside a dialog.
 * GroupMembersBody does the work for both: the member list, the right to add members and the
 * search text all lead to render(), which turns the filtered members into keys for a virtual list.
 * The list's build callback makes rows from those keys by looking members up in shown_, so shown_
 * and the keys have to change together. The screen adds a top bar that follows the member count,
 * and the dialog adds a frame and a way to close itself.
 */
#include "features/groups/presentation/members/group_members_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "core/sync/load_failure.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_loading_pill.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_text_field.h"
#include "core/widgets/tl_top_bar.h"
#include "core/widgets/tl_virtual_list.h"
#include "features/chats/application/chat_providers.h"
#include "features/groups/application/group_actions.h"
#include "features/groups/application/group_commands_logic.h"
#include "features/groups/application/group_providers.h"
#include "features/groups/presentation/group_commands.h"
#include "features/groups/presentation/widgets/group_widgets.h"
#include "features/messages/application/conversation_state.h"
#include "features/people/presentation/people_dialog_frame.h"
#include "features/people/presentation/people_surface.h"
#include "l10n/app_localizations.h"
#include "l10n/group_texts.h"

#include <QPointer>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Shares one key space with the user ids in the list, so it must never equal a user id.
const QString kAddKey = QStringLiteral("\x01add");

const ScreenRegistration groupMembersRegistration{"groupMembers", [](const ScreenRequest& request) -> QWidget* {
                                                    return new GroupMembersScreen(
                                                        request.container, request.router,
                                                        request.state.pathParameter(QStringLiteral("chatId")));
                                                  }};

// Gives 0 when the chat is not loaded, does not exist or is not a group, so callers can ask
// without checking first.
int memberCountOf(const AsyncValue<std::optional<Chat>>& chat) {
  const std::optional<Chat>* value = chat.valueOrNull();
  if (!value || !*value) return 0;
  const auto* group = (*value)->kind.as<GroupChatKind>();
  return group ? static_cast<int>(group->memberCount) : 0;
}

}  // namespace

// Matches any part of the displayed name, ignoring case and outer spaces: " AR " becomes "ar" and
// keeps "Market". A query of spaces alone counts as empty and keeps everyone. The order of the
// views is preserved.
QList<GroupMemberView> GroupMembersBody::filtered(const QList<GroupMemberView>& views, const QString& query,
                                                  const AppLocalizations& texts) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return views;
  QList<GroupMemberView> kept;
  for (const GroupMemberView& view : views) {
    if (memberDisplayName(view, texts).toLower().contains(q)) kept.append(view);
  }
  return kept;
}

GroupMembersBody::GroupMembersBody(ProviderContainer& container, AppRouter& router, QString chatId, bool inDialog,
                                   std::function<void()> onLeave, QWidget* parent)
    : QWidget(parent),
      container_(container),
      router_(router),
      chatId_(std::move(chatId)),
      inDialog_(inDialog),
      onLeave_(std::move(onLeave)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* strip = new PeopleSurface(ColorRole::surface, PeopleSurface::Rule::bottom, 0, this);
  auto* stripColumn = new QVBoxLayout(strip);
  stripColumn->setContentsMargins(16, 12, 16, 12);
  search_ = new TlTextField(strip);
  search_->setSearch(true);
  search_->setSize(TlTextFieldSize::medium);
  search_->setSemanticsLabel(AppLocalizations::ofOrEnglish(this).groups().searchMembers());
  search_->setHint(AppLocalizations::ofOrEnglish(this).groups().search());
  search_->setKey(QStringLiteral("members.search"));
  search_->setOnChanged([this](const QString&) { render(); });
  stripColumn->addWidget(search_);
  column->addWidget(strip);

  body_ = new QVBoxLayout;
  body_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(body_, 1);
  list_ = new TlVirtualList(this);
  list_->setObjectName(QStringLiteral("members.list"));
  // Rows are made from a key alone, so this reads shown_ and mayAdd_'s extra key as render() last
  // left them. The handlers keep a copy of the member, which is why render() has to report a
  // changed member for its row to be made from new data.
  list_->setDelegate({
      .build = [this](const QString& key) -> QWidget* {
        if (key == kAddKey) {
          auto* row = new TlListRow(
              {.title = AppLocalizations::ofOrEnglish(this).groups().addMembers(), .icon = tlIcon("user-plus")},
              [this] { openAddMembers(this, container_, router_, chatId_); });
          row->setObjectName(QStringLiteral("members.addMembers"));
          return row;
        }
        const std::optional<GroupMemberView> view = memberIn(shown_, key);
        // A key with no member behind it gets an empty widget, as the list needs something to show
        // for it.
        if (!view) return new QWidget;
        GroupMemberRowParams params;
        params.member = *view;
        params.density = inDialog_ ? TlPersonRowDensity::dense : TlPersonRowDensity::regular;
        params.showPresence = true;
        if (!view->isMe) {
          const GroupMemberView tapped = *view;
          params.onTap = [this, tapped] {
            spawn(openGroupMember(this, container_, router_, chatId_, tapped, onLeave_));
          };
          params.onSecondaryTap = [this, tapped](QPoint at) {
            // The tap position is relative to the row, so it is mapped to the screen for the menu.
            // The row is looked up at the time of the tap, since the list may no longer hold one
            // for this key; the cursor position then serves instead.
            const QWidget* row = list_->row(tapped.member.userId);
            const QPoint global = row ? row->mapToGlobal(at) : QCursor::pos();
            spawn(openGroupMember(this, container_, router_, chatId_, tapped, onLeave_, global));
          };
        }
        return makeGroupMemberRow(std::move(params));
      },
  });
  body_->addWidget(list_, 1);

  // render() uses search_, body_ and list_, so the listeners come after all three are built.
  lifetime_ += container_.listen(
      groupMemberViewsProvider(chatId_), [this](const AsyncValue<QList<GroupMemberView>>&) { render(); }, true);
  lifetime_ += container_.listen(
      openChatProvider(chatId_),
      [this](const AsyncValue<std::optional<Chat>>& chat) {
        const bool may = chat.valueOrNull() && mayAddMembersTo(*chat.valueOrNull());
        // The chat changes for many reasons that do not matter here; only a change in the right to
        // add members alters the rows.
        if (may == mayAdd_) return;
        mayAdd_ = may;
        render();
      },
      true);
}

// Switches between the list and a state widget. The old state is removed first, so at most one is
// in the layout, and the list is only hidden while there is nothing to show, which keeps its keys
// and shown_ for when members arrive.
void GroupMembersBody::render() {
  const AsyncValue<QList<GroupMemberView>> views = container_.read(groupMemberViewsProvider(chatId_));
  if (state_) {
    body_->removeWidget(state_);
    state_->deleteLater();
    state_ = nullptr;
  }
  const QList<GroupMemberView>* list = views.valueOrNull();
  if (!list) {
    list_->hide();
    if (LoadFailure::showsLoadFailure(views)) {
      const QString chatId = chatId_;
      ProviderContainer* container = &container_;
      state_ = makeGroupMembersFailed(
          QStringLiteral("members"), [container, chatId] { container->invalidate(chatMembersProvider(chatId)); }, false,
          this);
    } else {
      state_ = new QWidget(this);
      auto* holder = new QVBoxLayout(state_);
      holder->setContentsMargins(16, 16, 16, 16);
      holder->addWidget(new TlLoadingPill(AppLocalizations::ofOrEnglish(this).groups().loading()), 0,
                        Qt::AlignHCenter | Qt::AlignTop);
      holder->addStretch(1);
    }
    body_->insertWidget(0, state_, 1);
    return;
  }
  list_->show();
  const QList<GroupMemberView> next = filtered(*list, search_->text(), AppLocalizations::ofOrEnglish(this));
  QStringList keys;
  if (mayAdd_) keys.append(kAddKey);
  for (const GroupMemberView& view : next) keys.append(view.member.userId);
  // The keys say who is listed but not whether a member's data changed, so members found in both
  // the old and new sets are compared. Going from A and B to a changed B and C reports only B: A's
  // key is gone and C's key is new.
  QStringList changed;
  for (const GroupMemberView& view : next) {
    const std::optional<GroupMemberView> before = memberIn(shown_, view.member.userId);
    if (before && !(*before == view)) changed.append(view.member.userId);
  }
  // Must come after the comparison above, which needs the old members, and before the list is
  // given its keys, because its build callback looks them up here.
  shown_ = next;
  list_->setKeys(keys);
  if (!changed.isEmpty()) list_->updateKeys(changed);
}

GroupMembersScreen::GroupMembersScreen(ProviderContainer& container, AppRouter& router, QString chatId, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("members.screen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  AppRouter* routerPtr = &router;
  // The title is fixed when a bar is made, so a new title means a new bar. The back handler holds
  // the router's address because the lambda outlives the constructor's arguments.
  auto makeBar = [this, routerPtr](const QString& title) {
    auto* bar = new TlTopBar({.title = title, .showBack = true, .divider = true}, {}, this);
    bar->setOnBack([routerPtr] {
      if (routerPtr->canPop()) routerPtr->pop();
    });
    return bar;
  };
  auto* bar = makeBar(QString());
  column->addWidget(bar);
  auto* body = new GroupMembersBody(container, router, chatId, false, {}, this);
  column->addWidget(body, 1);
  QWidget* self = this;
  auto shownTitle = std::make_shared<QString>();
  // The lambda is mutable because it keeps its own bar pointer: after a swap it points at the new
  // bar, which is the one to replace next time. Comparing with shownTitle leaves the bar alone
  // when a chat change does not alter the title.
  lifetime_ += container.listen(
      openChatProvider(chatId),
      [self, column, body, bar, makeBar, shownTitle](const AsyncValue<std::optional<Chat>>& chat) mutable {
        // A null pointer means nothing is loaded yet, while a pointer to an empty optional means
        // the chat is not there; the two must not be treated alike.
        const std::optional<Chat>* value = chat.valueOrNull();
        if (value && *value && (*value)->kind.is<GroupChatKind>()) {
          const QString title = AppLocalizations::ofOrEnglish(self).chatHeaderMembers(memberCountOf(chat));
          if (title != *shownTitle) {
            *shownTitle = title;
            auto* next = makeBar(title);
            column->replaceWidget(bar, next);
            bar->deleteLater();
            bar = next;
          }
        }
        if (value && !*value && body->isVisible()) {
          body->hide();
          column->addWidget(
              new TlFullScreenState({.title = AppLocalizations::ofOrEnglish(self).groups().notAvailableTitle(),
                                     .body = AppLocalizations::ofOrEnglish(self).groups().notAvailableBody(),
                                     .tone = TlStateTone::brand},
                                    nullptr, self),
              1);
        }
      },
      true);
}

// chatId is taken by value so that the coroutine holds its own copy while the dialog is open. The
// container and router are references and have to outlive it.
QCoro::Task<> showGroupMembersDialog(QWidget* context, ProviderContainer& container, AppRouter& router,
                                     QString chatId) {
  ProviderContainer* containerPtr = &container;
  // Taken from the opener because the holder has no parent yet when the builder below runs.
  const AppLocalizations* openerTexts = &AppLocalizations::ofOrEnglish(context);
  AppRouter* routerPtr = &router;
  auto showing = showTlFramedDialog(context, [containerPtr, routerPtr, chatId, openerTexts]() -> QWidget* {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // The route is looked up when the dialog is closed, not now, since the holder is not inside
    // one until the builder has returned. The same function serves the frame's close button and
    // the body's onLeave.
    auto close = [holder] {
      if (TlModalRoute* route = TlModalRoute::of(holder)) route->close();
    };
    auto* body = new GroupMembersBody(*containerPtr, *routerPtr, chatId, true, close);
    // Read once for the title; unlike the screen's bar, it does not follow later changes while the
    // dialog is open.
    const int count = memberCountOf(containerPtr->read(openChatProvider(chatId)));
    auto* frame = new PeopleDialogFrame({.keyPrefix = QStringLiteral("members"),
                                         .title = openerTexts->chatHeaderMembers(count),
                                         .onClose = close,
                                         .height = 600},
                                        body, holder);
    frame->setObjectName(QStringLiteral("members.dialog"));
    column->addWidget(frame);
    return holder;
  });
  co_await std::move(showing);
}

}  // namespace talvio
