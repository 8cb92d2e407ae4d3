/*
 * Builds the group information view, used both as a routed screen and as a pane beside a
 * conversation, and keeps it in step with the chat and its member list. Chat values enter through
 * onChat(), which either rebuilds header and body in render() or patches the standing widgets in
 * refresh(). Patching compares a Shown snapshot with the last one and works on the widgets that
 * buildBody() left in title_, subtitle_, avatar_ and tiles_. The member rows live in
 * GroupInfoMembers, which listens for itself and redraws without rebuilding the rest. Editing,
 * muting, adding and leaving are handed to the group commands.
 */
#include "features/groups/presentation/info/group_info_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/sync/load_failure.h"
#include "core/theme/talvio_typography.h"
#include "core/utils/clock.h"
#include "core/widgets/layout_clearing.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_loading_pill.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_top_bar.h"
#include "features/chats/application/chat_list_entry.h"
#include "features/chats/application/chat_providers.h"
#include "features/groups/application/group_actions.h"
#include "features/groups/application/group_commands_logic.h"
#include "features/groups/application/group_providers.h"
#include "features/groups/presentation/group_commands.h"
#include "features/groups/presentation/shared/shared_items_list.h"
#include "features/groups/presentation/shared/shared_items_pane.h"
#include "features/groups/presentation/widgets/group_widgets.h"
#include "features/messages/application/chat_search.h"
#include "features/messages/application/conversation_state.h"
#include "features/people/presentation/people_surface.h"
#include "l10n/app_localizations.h"
#include "l10n/group_texts.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace talvio {

namespace {

// The view made here leaves pane at false and gets no parent, so whoever asked for the screen has
// to place it in a widget tree.
const ScreenRegistration groupInfoRegistration{"groupInfo", [](const ScreenRequest& request) -> QWidget* {
                                                 AppRouter* router = &request.router;
                                                 GroupInfoView::Params params;
                                                 params.chatId = request.state.pathParameter(QStringLiteral("chatId"));
                                                 // The callback outlives the request it was made
                                                 // from, so it holds the router's address and not the
                                                 // request. With nothing beneath this screen to go
                                                 // back to, a tap on back does nothing.
                                                 params.onClose = [router] {
                                                   if (router->canPop()) router->pop();
                                                 };
                                                 return new GroupInfoView(request.container, request.router,
                                                                          std::move(params));
                                               }};

// Null has two meanings here, no chat at all and a chat that is not a group, so callers need one
// check for both.
const GroupChatKind* groupOf(const std::optional<Chat>& chat) {
  return chat ? chat->kind.as<GroupChatKind>() : nullptr;
}

// A chat that is not a group has no memberCount and counts as two members.
int memberCountOf(const Chat& chat) {
  const auto* group = chat.kind.as<GroupChatKind>();
  return group ? static_cast<int>(group->memberCount) : 2;
}

}  // namespace

// The column has to exist before the first listen, because a chat value that arrives during that
// call already renders into it. If no value came in by the end of the constructor, body_ is still
// null and the last line builds the placeholder, so the view has a header and a body either way.
GroupInfoView::GroupInfoView(ProviderContainer& container, AppRouter& router, Params params, QWidget* parent)
    : QWidget(parent), container_(container), router_(router), params_(std::move(params)) {
  setObjectName((params_.pane ? QStringLiteral("groupInfo.pane.") : QStringLiteral("groupInfo.screen.")) +
                params_.chatId);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  lifetime_ += container_.listen(
      openChatProvider(params_.chatId),
      [this](const AsyncValue<std::optional<Chat>>& value) {
        // With no value to read the call is skipped, so a chat already on show stays and gone_
        // does not change.
        if (const std::optional<Chat>* chat = value.valueOrNull()) onChat(*chat);
      },
      true);
  // The subtitle follows the member list (owner, online count).
  lifetime_ +=
      container_.listen(groupMemberViewsProvider(params_.chatId), [this](const AsyncValue<QList<GroupMemberView>>&) {
        // subtitle_ is null until a body with a chat has been built, and this listener can fire
        // before that.
        if (subtitle_) subtitle_->setText(subtitleLine());
      });
  if (!body_) render();
}

// The snapshot holds results, not the raw chat fields: mute is judged against the clock at this
// moment, and leader is false for a chat that is not a group. Two snapshots that compare equal
// mean refresh() has nothing to do.
GroupInfoView::Shown GroupInfoView::shownOf(const Chat& chat) const {
  const auto* group = chat.kind.as<GroupChatKind>();
  return Shown{chatTitleOf(chat), QString(), group && group->myRole.isAdministrator(),
               chat.isMutedAt(Clock::current().now()), mayAddMembersTo(chat)};
}

// Only a change between having a chat and having none needs a new body; a chat replaced by a newer
// one goes to refresh(). For example, going from a chat to an empty value makes hadChat true and
// has_value() false, so render() runs. gone_ is set here and nowhere else, which keeps "not loaded
// yet" (false) apart from "loaded, but no chat" (true). hadChat must be read before chat_ is
// overwritten.
void GroupInfoView::onChat(const std::optional<Chat>& chat) {
  const bool hadChat = chat_.has_value();
  chat_ = chat;
  gone_ = !chat_.has_value();
  if (!body_ || hadChat != chat_.has_value()) {
    render();
    return;
  }
  if (chat_) refresh();
}

// Updates in place what the chat's change touches.
void GroupInfoView::refresh() {
  const Shown next = shownOf(*chat_);
  if (shown_ && next == *shown_) return;
  // render() stores a snapshot whenever it builds with a chat, so this is normally what the
  // widgets show now. If only muted went from false to true, the header, title and avatar are left
  // alone, the subtitle is set again and the tiles are replaced.
  const Shown before = shown_.value_or(Shown{});
  shown_ = next;
  if (before.leader != next.leader) replaceHeader();
  if (before.title != next.title) {
    if (title_) title_->setText(next.title);
    if (avatar_) {
      // The avatar is built from the title, so a new title takes a new avatar, put in the old
      // one's place in the layout.
      auto* avatar = new TlAvatar(next.title, params_.pane ? TlAvatarSize::lg : TlAvatarSize::xxl, true, false);
      if (QLayout* layout = avatar_->parentWidget() ? avatar_->parentWidget()->layout() : nullptr) {
        // replaceWidget() hands back the layout item of the old widget, which the caller owns, so
        // it is deleted here. The widget itself is not deleted with it and goes through
        // deleteLater().
        delete layout->replaceWidget(avatar_, avatar);
        avatar_->deleteLater();
        avatar_ = avatar;
      } else {
        delete avatar;
      }
    }
  }
  if (subtitle_) subtitle_->setText(subtitleLine());
  if ((before.muted != next.muted || before.canAdd != next.canAdd) && tiles_) {
    // The swap goes through the layout of the parent widget, so tiles_ must sit directly in that
    // layout, as buildBody() arranges with tilesBox. Without such a layout the new tiles would
    // have no place, and they are deleted to avoid a leak.
    QWidget* box = tiles_->parentWidget();
    QWidget* fresh = buildTiles(*chat_);
    if (box && box->layout()) {
      delete box->layout()->replaceWidget(tiles_, fresh);
      tiles_->deleteLater();
      tiles_ = fresh;
    } else {
      delete fresh;
    }
  }
}

// The header keeps index 0 of column_: the first one is inserted there, and later ones take over
// the old one's slot, so the body stays below it. The old header is deleted later because the call
// may come while one of its buttons is still handling a click.
void GroupInfoView::replaceHeader() {
  QWidget* next = buildHeader();
  if (header_) {
    delete column_->replaceWidget(header_, next);
    header_->deleteLater();
  } else {
    column_->insertWidget(0, next);
  }
  header_ = next;
}

// The count comes from the chat, so a line can be given before the member list has loaded; the
// list only adds to it. The pane names the first owner found. The screen counts who is online
// without the user: with three members online, one of them the user, it reports two, and with only
// the user online the plain count stays.
QString GroupInfoView::subtitleLine() const {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  if (!chat_) return {};
  QString line = texts.chatHeaderMembers(memberCountOf(*chat_));
  const AsyncValue<QList<GroupMemberView>> views = container_.read(groupMemberViewsProvider(chat_->id));
  const auto* list = views.valueOrNull();
  if (!list) return line;
  if (params_.pane) {
    for (const GroupMemberView& view : *list) {
      if (view.member.role != GroupRole::owner) continue;
      return texts.groupInfoOwnedBy(line, memberDisplayName(view, texts));
    }
    return line;
  }
  int online = 0;
  for (const GroupMemberView& view : *list) online += (!view.isMe && view.presence && view.presence->isOnline) ? 1 : 0;
  return online > 0 ? texts.chatHeaderMembersOnline(line, online) : line;
}

// Reads chat_ and gone_, so both must be up to date before it is called. The edit button goes in
// first, which puts it ahead of the pane's close button. The screen uses the bar's own back button
// instead of a close button and shows a divider only when the chat is gone.
QWidget* GroupInfoView::buildHeader() {
  const GroupChatKind* group = groupOf(chat_);
  const bool leader = group && group->myRole.isAdministrator() && !gone_;
  std::vector<QWidget*> actions;
  if (leader) {
    auto* edit = new TlButton(
        QString(), [this] { openEditGroup(this, container_, router_, params_.chatId); }, TlButtonVariant::plain,
        TlButtonSize::medium);
    edit->setIcon(tlIcon("edit"));
    // The button shows an icon alone, so the accessible name below is its only wording for a
    // screen reader.
    edit->setLabel(std::nullopt);
    edit->setAccessibleName(AppLocalizations::ofOrEnglish(this).groups().editGroup());
    edit->setKey(QStringLiteral("groupInfo.edit"));
    actions.push_back(edit);
  }
  if (params_.pane) {
    auto* close = new TlButton(QString(), params_.onClose, TlButtonVariant::plain, TlButtonSize::medium);
    close->setIcon(tlIcon("x"));
    close->setLabel(std::nullopt);
    close->setAccessibleName(AppLocalizations::ofOrEnglish(this).groups().closeGroupInfo());
    close->setKey(QStringLiteral("detailsPane.close"));
    actions.push_back(close);
    return new TlTopBar(
        {.title = AppLocalizations::ofOrEnglish(this).groups().groupInfo(), .showBack = false, .divider = true},
        actions);
  }
  auto* bar = new TlTopBar({.title = QString(), .showBack = true, .divider = gone_}, actions);
  bar->setOnBack(params_.onClose);
  return bar;
}

// Starts the body over, which loses the scroll position and creates the member and shared lists
// anew; refresh() exists to avoid that. The old body leaves the layout at once but is deleted
// later, since a widget inside it may have led here.
void GroupInfoView::render() {
  if (body_) {
    column_->removeWidget(body_);
    body_->deleteLater();
    body_ = nullptr;
  }
  ++bodyBuilds_;
  // The snapshot is taken together with the build, so the next refresh() compares against what
  // this body shows.
  shown_ = chat_ ? std::optional<Shown>(shownOf(*chat_)) : std::nullopt;
  replaceHeader();
  if (gone_ && !params_.pane) {
    body_ = new TlFullScreenState({.icon = tlIcon("users"),
                                   .title = AppLocalizations::ofOrEnglish(this).groups().notAvailableTitle(),
                                   .body = AppLocalizations::ofOrEnglish(this).groups().notAvailableBody(),
                                   .tone = TlStateTone::brand});
    body_->setObjectName(QStringLiteral("groupInfo.gone"));
  } else if (!chat_) {
    // An empty body stands in while no chat has been loaded, and also in the pane once the chat is
    // gone; the pane's header with its close button stays usable.
    body_ = new QWidget;
  } else {
    body_ = buildBody(*chat_);
  }
  column_->addWidget(body_, 1);
}

// Besides returning the body, this points title_, subtitle_, avatar_ and tiles_ at the new
// widgets, which refresh() then updates. The pane stacks members, the three shared sections and a
// leave button in one scroll area. The screen shows tabs and only the part chosen by tab_.
QWidget* GroupInfoView::buildBody(const Chat& chat) {
  const bool pane = params_.pane;
  auto* scroll = new QScrollArea;
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setObjectName(pane ? QStringLiteral("groupInfo.pane.list") : QStringLiteral("groupInfo.scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new PeopleSurface(ColorRole::surface);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, pane ? 20 : 0, 0, pane ? 20 : 0);
  column->setSpacing(0);

  // Identity.
  const QString title = chatTitleOf(chat);
  auto* identity = new QWidget(content);
  auto* idColumn = new QVBoxLayout(identity);
  idColumn->setContentsMargins(16, 0, 16, 16);
  idColumn->setSpacing(0);
  auto* avatar = new TlAvatar(title, pane ? TlAvatarSize::lg : TlAvatarSize::xxl, true, false);
  idColumn->addWidget(avatar, 0, Qt::AlignHCenter);
  avatar_ = avatar;
  idColumn->addSpacing(pane ? 8 : 12);
  auto* name = new TlText(title, pane ? TalvioTypography::heading() : TalvioTypography::sectionTitle(), ColorRole::ink);
  name->setAlignment(Qt::AlignHCenter);
  name->setHeading(true);
  name->setKey(QStringLiteral("groupInfo.title"));
  idColumn->addWidget(name);
  title_ = name;
  if (!pane) idColumn->addSpacing(4);
  const QString line = subtitleLine();
  auto* subtitle = new TlText(line, TalvioTypography::small(), ColorRole::inkMuted);
  subtitle->setAlignment(Qt::AlignHCenter);
  subtitle->setKey(QStringLiteral("groupInfo.subtitle"));
  idColumn->addWidget(subtitle);
  subtitle_ = subtitle;
  column->addWidget(identity);
  if (pane) column->addSpacing(4);

  // Action tiles.
  auto* tilesBox = new QWidget(content);
  auto* tilesColumn = new QVBoxLayout(tilesBox);
  tilesColumn->setContentsMargins(16, 0, 16, 16);
  tiles_ = buildTiles(chat);
  tilesColumn->addWidget(tiles_);
  column->addWidget(tilesBox);
  column->addSpacing(pane ? 4 : 8);
  if (!pane) column->addWidget(PeopleSurface::divider(content));

  if (pane) {
    column->addWidget(new GroupInfoMembers(container_, router_, params_.chatId, pane, content));
    ProviderContainer* container = &container_;
    const QString chatId = params_.chatId;
    for (SharedKind kind : {SharedKind::media, SharedKind::files, SharedKind::voice}) {
      column->addWidget(new GroupInfoPaneShared(
          container_, chatId, kind,
          lifetime_.bind([this, container, chatId](const Message& message, const QList<Message>& loaded) {
            openSharedItemInPane(this, *container, chatId, message, loaded);
          }),
          content));
    }
  } else {
    column->addSpacing(8);
    column->addWidget(buildTabs(content));
    if (tab_ == 0) column->addWidget(new GroupInfoMembers(container_, router_, params_.chatId, pane, content));
  }
  if (pane) {
    column->addSpacing(8);
    auto* leave = new TlButton(
        AppLocalizations::ofOrEnglish(this).groups().leaveGroup(), [this] { this->leave(); },
        TlButtonVariant::dangerText, TlButtonSize::desktop, content);
    leave->setKey(QStringLiteral("groupInfo.leave"));
    auto* leaveRow = new QHBoxLayout;
    leaveRow->setContentsMargins(16, 0, 16, 0);
    leaveRow->addWidget(leave, 0, Qt::AlignLeft);
    column->addLayout(leaveRow);
  }
  column->addStretch(1);
  scroll->setWidget(content);
  // The pane has no tab bar, so its tab_ stays 0. Past this point tab_ is 1 to 3.
  if (pane || tab_ == 0) return scroll;
  // A shared tab: its paged list fills the rest under the header.
  auto* holder = new QWidget;
  auto* stack = new QVBoxLayout(holder);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  // takeWidget() gives the content back to the caller. Without it, deleting the scroll area would
  // delete the content that is about to move into the holder.
  scroll->takeWidget();
  scroll->deleteLater();
  stack->addWidget(content);
  static const SharedKind kinds[] = {SharedKind::media, SharedKind::files, SharedKind::voice};
  ProviderContainer* container = &container_;
  AppRouter* router = &router_;
  const QString chatId = params_.chatId;
  // tab_ counts members as 0, so the shared kinds start one lower: tab 1 reads kinds[0], media,
  // and tab 3 reads kinds[2], voice. Members returned earlier, so the index cannot fall to -1.
  stack->addWidget(new SharedItemsList(
                       container_, chatId, kinds[tab_ - 1],
                       lifetime_.bind([this, container, router, chatId](const Message& message,
                                                                        const QList<Message>& loaded) {
                         openSharedItem(this, *container, router, chatId, message, loaded);
                       })),
                   1);
  return holder;
}

// The tiles act on the chat as it is when tapped.
void GroupInfoView::toggleMute() {
  if (chat_) spawn(toggleGroupMute(this, container_, *chat_));
}

void GroupInfoView::leave() {
  if (!chat_) return;
  // Wraps the Task<bool> in a Task<> and drops the answer, as nothing here depends on whether the
  // user left. The task is a parameter and not a capture because a coroutine keeps its parameters
  // in its own frame, while captures would die with the temporary lambda at the end of this
  // statement.
  spawn([](QCoro::Task<bool> task) -> QCoro::Task<> { co_await std::move(task); }(
      confirmLeaveGroup(this, container_, router_, *chat_)));
}

// The mute tile names what a tap will do, not the present state: a muted chat gets the bell and
// "unmute". Search and leave are tiles on the screen only; the pane has its leave button at the
// end of the body, under the same key, so the two never appear together.
QWidget* GroupInfoView::buildTiles(const Chat& chat) {
  const bool pane = params_.pane;
  std::vector<TlActionTile> tiles;
  const bool muted = chat.isMutedAt(Clock::current().now());
  tiles.push_back({muted ? tlIcon("bell") : tlIcon("bell-off"),
                   muted ? AppLocalizations::ofOrEnglish(this).groups().unmute()
                         : AppLocalizations::ofOrEnglish(this).groups().mute(),
                   QStringLiteral("groupInfo.mute"), [this] { toggleMute(); }});
  if (!pane) {
    tiles.push_back({tlIcon("search"), AppLocalizations::ofOrEnglish(this).groups().search(),
                     QStringLiteral("groupInfo.search"), [this] {
                       // Search is opened in the chat's shared state first, then the router goes
                       // to the conversation.
                       container_.read(chatSearchProvider(params_.chatId).notifier())->open();
                       router_.go(AppRoutes::chat(params_.chatId));
                     }});
  }
  if (mayAddMembersTo(chat)) {
    tiles.push_back({tlIcon("user-plus"), AppLocalizations::ofOrEnglish(this).groups().add(),
                     QStringLiteral("groupInfo.addMembers"),
                     [this] { openAddMembers(this, container_, router_, params_.chatId); }});
  }
  if (!pane) {
    tiles.push_back({tlIcon("logout"), AppLocalizations::ofOrEnglish(this).groups().leave(),
                     QStringLiteral("groupInfo.leave"), [this] { leave(); }});
  }
  return makeGroupActionTiles(tiles, pane);
}

// The position in these arrays is the value stored in tab_, so their order must match the order of
// kinds in buildBody().
QWidget* GroupInfoView::buildTabs(QWidget* parent) {
  static const char* names[] = {"members", "media", "files", "voice"};
  static const char* labels[] = {"Members", "Media", "Files", "Voice"};
  auto* bar = new PeopleSurface(ColorRole::surface, PeopleSurface::Rule::bottom, 0, parent);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 1);
  row->setSpacing(0);
  for (int i = 0; i < 4; ++i) {
    auto* tab = new TlButton(
        QString::fromLatin1(labels[i]),
        [this, i] {
          if (tab_ == i) return;
          tab_ = i;
          // render() throws away the tab bar this button belongs to, so it is queued until the
          // click handler has returned. Tying it to this view drops the call if the view is
          // destroyed first.
          QMetaObject::invokeMethod(
              this, [this] { render(); }, Qt::QueuedConnection);
        },
        i == tab_ ? TlButtonVariant::secondary : TlButtonVariant::plain, TlButtonSize::medium, bar);
    tab->setKey(QStringLiteral("groupInfo.tab.") + QString::fromLatin1(names[i]));
    tab->setFullWidth(true);
    row->addWidget(tab, 1);
  }
  return bar;
}

GroupInfoMembers::GroupInfoMembers(ProviderContainer& container, AppRouter& router, QString chatId, bool pane,
                                   QWidget* parent)
    : QWidget(parent), container_(container), router_(router), chatId_(std::move(chatId)), pane_(pane) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, pane_ ? 20 : 0);
  column_->setSpacing(0);
  // The constructor does not call render() itself, so the first build also comes through this
  // listener; column_ has to be ready before it.
  lifetime_ += container_.listen(
      groupMemberViewsProvider(chatId_), [this](const AsyncValue<QList<GroupMemberView>>&) { render(); }, true);
}

// Clears and rebuilds the whole section on each change, which stays cheap because at most five
// rows are made. Without a list it shows the failure with a retry, or a loading pill on the
// screen, while the pane stays blank as it loads.
void GroupInfoMembers::render() {
  clearLayout(column_);
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const AsyncValue<QList<GroupMemberView>> views = container_.read(groupMemberViewsProvider(chatId_));
  const QList<GroupMemberView>* list = views.valueOrNull();
  const QString chatId = chatId_;
  ProviderContainer* container = &container_;
  if (!list) {
    if (LoadFailure::showsLoadFailure(views)) {
      if (pane_) {
        auto* heading = new QHBoxLayout;
        heading->setContentsMargins(16, 0, 16, 0);
        heading->addWidget(makePaneSectionHeading(texts.groups().members()));
        column_->addLayout(heading);
      }
      // The retry holds only the container and the chat id, so it needs nothing from this widget,
      // which a later render() clears of its children.
      column_->addWidget(makeGroupMembersFailed(
          QStringLiteral("groupInfo.members"),
          [container, chatId] { container->invalidate(chatMembersProvider(chatId)); }, pane_, this));
    } else if (!pane_) {
      auto* pill = new TlLoadingPill(texts.groups().loading(), this);
      column_->addWidget(pill, 0, Qt::AlignHCenter);
    }
    return;
  }
  if (pane_) {
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(16, 0, 16, 4);
    heading->addWidget(makePaneSectionHeading(texts.groups().members()));
    column_->addLayout(heading);
  }
  const int shown = std::min<int>(GroupInfoView::shownMembers(pane_), static_cast<int>(list->size()));
  for (int i = 0; i < shown; ++i) {
    // Copied because the tap handlers outlive the local list this entry comes from.
    const GroupMemberView view = (*list)[i];
    GroupMemberRowParams params;
    params.member = view;
    params.density = pane_ ? TlPersonRowDensity::compact : TlPersonRowDensity::regular;
    params.showPresence = !pane_;
    // The user's own row gets no handlers, so it cannot open the member menu.
    if (!view.isMe) {
      params.onTap = [this, view] { spawn(openGroupMember(this, container_, router_, chatId_, view)); };
      if (pane_) {
        params.onSecondaryTap = [this, view](QPoint at) {
          spawn(openGroupMember(this, container_, router_, chatId_, view, {}, QCursor::pos()));
          (void)at;
        };
      }
    }
    column_->addWidget(makeGroupMemberRow(std::move(params), this));
  }
  const int count = static_cast<int>(list->size());
  // The pane offers the full list even when its rows already show everyone. On the screen five
  // members give five rows and no button, while six give five rows and a button that says six.
  if (pane_ || count > shown) {
    auto* all = new TlButton(
        texts.groupInfoViewAllMembers(count), [this] { openGroupMembers(this, container_, router_, chatId_); },
        pane_ ? TlButtonVariant::ghost : TlButtonVariant::secondary,
        pane_ ? TlButtonSize::desktop : TlButtonSize::large, this);
    all->setKey(QStringLiteral("groupInfo.viewAllMembers"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(pane_ ? 4 : 16, pane_ ? 0 : 8, pane_ ? 4 : 16, pane_ ? 0 : 16);
    if (!pane_) all->setFullWidth(true);
    row->addWidget(all, pane_ ? 0 : 1, pane_ ? Qt::AlignLeft : Qt::Alignment());
    column_->addLayout(row);
  }
}

}  // namespace talvio
