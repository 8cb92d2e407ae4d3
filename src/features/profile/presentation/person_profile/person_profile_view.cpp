/*
 * Draws a person's profile, as a full page or in a side pane, and runs the actions on it: message,
 * call, mute, block and unblock. The constructor listens to the profile, direct chat, block state,
 * blocking offer, presence and current user; each handler stores what it got in a member and calls
 * render. render replaces the whole body with one built from those members, so a new piece of
 * state needs a member and a render, not a widget update. It does nothing until the profile
 * listener has reported once, and it ends by emitting changed for the owner. The actions are
 * coroutines that hold their own copies of the person and chat, because the members can change
 * during a wait.
 */
#include "features/profile/presentation/person_profile/person_profile_view.h"

#include "core/theme/talvio_icons.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/phone_number.h"
#include "features/people/presentation/conversation_call_hooks.h"
#include "core/theme/talvio_typography.h"
#include "core/utils/clock.h"
#include "core/utils/date_labels.h"
#include "core/widgets/mute_duration.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_list_section.h"
#include "core/widgets/tl_mute_choice.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_spinner.h"
#include "core/widgets/tl_status_badge.h"
#include "core/widgets/tl_text.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/blocking/presentation/blocking_flows.h"
#include "features/chats/application/chat_providers.h"
#include "core/widgets/tl_action_tiles.h"
#include "features/chats/application/conversation_actions.h"
#include "features/people/application/current_user_provider.h"
#include "features/chats/application/direct_chat_with_provider.h"
#include "features/people/application/person_profile_providers.h"
#include "features/people/presentation/people_surface.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Takes a QPointer because callers come here after a wait, when the messenger may be gone. Hiding
// the current bar first lets a new note replace the old one.
void note(QPointer<SnackBarMessenger> messenger, const QString& text) {
  if (!messenger) return;
  messenger->hideCurrentSnackBar();
  messenger->showSnackBar(SnackBar{text, std::chrono::milliseconds(4000), {}});
}

// No value means no end; toggleMute turns that into mutedForever(). Eight hours adds 28800
// seconds, and since the caller passes UTC, two days are exactly 48 hours.
std::optional<QDateTime> muteEnd(MuteDuration duration, const QDateTime& now) {
  switch (duration) {
    case MuteDuration::oneHour:
      return now.addSecs(3600);
    case MuteDuration::eightHours:
      return now.addSecs(8 * 3600);
    case MuteDuration::twoDays:
      return now.addDays(2);
    case MuteDuration::forever:
      break;
  }
  return std::nullopt;
}

}  // namespace

PersonProfileView::PersonProfileView(ProviderContainer& container, Params params, QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
  setObjectName((params_.inPane ? QStringLiteral("person.pane.") : QStringLiteral("person.screen.")) + params_.userId);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  // Added once, ahead of the body. render removes only body_, so the header and divider stay in
  // place above each new body.
  if (params_.inPane) {
    column_->addWidget(paneHeader());
    column_->addWidget(PeopleSurface::divider(this));
  }

  const QString userId = params_.userId;
  lifetime_ += container_.listen(
      personProfileProvider(userId),
      [this](const AsyncValue<Result<Person>>& value) {
        profile_ = value;
        const Result<Person>* result = value.valueOrNull();
        // Only a successful result gives a person. A failed one clears it, which also hides the
        // page's menu button, since that button needs a person.
        person_ = result && result->ok() ? std::optional<Person>(result->ok()->value) : std::nullopt;
        render();
      },
      true,
      [this](std::exception_ptr error) {
        // Here the provider threw and there is no Result to inspect, so render goes by hasError
        // and shows the page with the retry button.
        profile_ = AsyncValue<Result<Person>>::error(error);
        render();
      });
  lifetime_ += container_.listen(
      directChatWithProvider(userId),
      [this](const AsyncValue<std::optional<Chat>>& chat) {
        // A value without a chat clears chat_, but loading or an error keeps the last known one,
        // so the message and mute tiles do not flicker away during a reload.
        if (chat.hasValue()) chat_ = chat.value();
        render();
      },
      true);
  lifetime_ += container_.listen(
      shownBlockedProvider(userId),
      [this](bool blocked) {
        blocked_ = blocked;
        render();
      },
      true);
  lifetime_ += container_.listen(
      blockingOfferedProvider,
      [this](bool offered) {
        blockingOffered_ = offered;
        render();
      },
      true);
  lifetime_ += container_.listen(
      personPresenceProvider(userId),
      [this](const AsyncValue<std::optional<Presence>>& presence) {
        // presenceKnown_ is true only while presence_ holds a value, and statusLine dereferences
        // presence_ on the strength of that. Loading and errors leave both as they were.
        if (presence.hasValue()) {
          presence_ = presence.value();
          presenceKnown_ = presence_.has_value();
        }
        render();
      },
      true);
  lifetime_ += container_.listen(
      currentUserIdProvider,
      [this](const AsyncValue<std::optional<QString>>& me) {
        if (me.hasValue()) myId_ = me.value();
        render();
      },
      true);
}

QWidget* PersonProfileView::paneHeader() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  auto* header = new QWidget(this);
  header->setMinimumHeight(56);
  auto* row = new QHBoxLayout(header);
  // The left margin is 4 with a back button, which brings its own padding, and 16 when the title
  // itself starts the row.
  row->setContentsMargins(params_.onBack ? 4 : 16, 0, 4, 0);
  if (params_.onBack) {
    auto* back = new TlButton(header);
    back->setIcon(tlIcon("arrow-left"));
    back->setTooltip(texts.peopleBack());
    back->setVariant(TlButtonVariant::plain);
    back->setSize(TlButtonSize::medium);
    back->setKey(QStringLiteral("person.backPane"));
    back->setOnPressed(params_.onBack);
    row->addWidget(back);
  }
  auto* title = new TlText(texts.personProfileTitle(), TalvioTypography::heading(), ColorRole::ink, header);
  title->setHeading(true);
  row->addWidget(title, 1);
  if (params_.onClose) {
    auto* close = new TlButton(header);
    close->setIcon(tlIcon("x"));
    close->setTooltip(texts.personCloseProfile());
    close->setVariant(TlButtonVariant::plain);
    close->setSize(TlButtonSize::medium);
    close->setKey(QStringLiteral("person.closePane"));
    close->setOnPressed(params_.onClose);
    row->addWidget(close);
  }
  return header;
}

void PersonProfileView::render() {
  // The listeners are set up one after another, and any of them may call this before the profile
  // has reported; there is nothing to draw until then.
  if (!profile_) return;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  // The old body is deleted later and not at once, because render can run while a button inside it
  // is still handling its press, as when message() starts. Hiding it keeps it from showing beside
  // the new body in the meantime.
  if (body_) {
    column_->removeWidget(body_);
    body_->hide();
    body_->deleteLater();
  }
  QWidget* body = nullptr;
  const Result<Person>* result = profile_->valueOrNull();
  // The spinner shows only with neither a value nor an error at hand. As long as the profile still
  // carries a value, the content is drawn instead.
  if (!result && !profile_->hasError()) {
    auto* loading = new QWidget(this);
    loading->setObjectName(QStringLiteral("person.loading"));
    loading->setAccessibleName(texts.personLoading());
    auto* box = new QVBoxLayout(loading);
    box->addWidget(new TlSpinner(24), 0, Qt::AlignCenter);
    body = loading;
  } else if (result && result->err() && result->err()->failure.is<AppFailureNotFound>()) {
    TlFullScreenStateParams state;
    state.icon = tlIcon("user-off");
    state.title = texts.personNotFoundTitle();
    state.body = texts.personNotFoundBody();
    state.compact = params_.inPane;
    body = new TlFullScreenState(std::move(state), nullptr, this);
    body->setObjectName(QStringLiteral("person.notFound"));
  } else if (!result || result->err()) {
    // The retry captures the container and a copy of the id, not this view. Invalidating the
    // provider is enough: the profile listener receives the new state and renders it.
    ProviderContainer* container = &container_;
    const QString userId = params_.userId;
    TlFullScreenStateParams state;
    state.icon = tlIcon("alert-circle");
    state.title = texts.personLoadFailedTitle();
    state.body = texts.personLoadFailedBody();
    state.compact = params_.inPane;
    state.actions.push_back(TlStateAction{texts.peopleTryAgain(),
                                          [container, userId] { container->invalidate(personProfileProvider(userId)); },
                                          TlButtonVariant::primary, QStringLiteral("person.retry"), false});
    body = new TlFullScreenState(std::move(state), nullptr, this);
    body->setObjectName(QStringLiteral("person.loadFailed"));
  } else {
    body = content(result->ok()->value);
  }
  column_->addWidget(body, 1);
  body_ = body;
  // Emitted for the loading and failure pages as well, so the owner can also hide what needs a
  // person.
  Q_EMIT changed();
}

// Picks a single line, and the order of the tests is the priority: blocked, then account status,
// then presence. A blocked person who is also suspended shows as blocked. The user's own profile
// counts as online without asking presence. The result is null for an active person whose presence
// is unknown, and it has no parent until content() gives it one.
QWidget* PersonProfileView::statusLine(const Person& person, bool isMe) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  QWidget* line = nullptr;
  if (!isMe && blocked_) {
    line = new TlText(texts.personBlocked(), TalvioTypography::strongBody(), ColorRole::danger);
    line->setObjectName(QStringLiteral("person.blocked"));
  } else if (person.accountStatus == AccountStatus::deactivated || person.accountStatus == AccountStatus::deleted) {
    line = new TlStatusBadge(texts.personDeactivated(), TlBadgeTone::neutral);
    line->setObjectName(QStringLiteral("person.status"));
  } else if (person.accountStatus == AccountStatus::suspended) {
    line = new TlStatusBadge(texts.personSuspended(), TlBadgeTone::danger);
    line->setObjectName(QStringLiteral("person.status"));
  } else if (isMe || (presenceKnown_ && presence_->isOnline)) {
    line = new TlText(texts.personOnline(), TalvioTypography::strongBody(), ColorRole::success);
    line->setObjectName(QStringLiteral("person.presence"));
  } else if (presenceKnown_) {
    // The last argument is true when the system's short time format has no AM/PM marker: "HH:mm"
    // gives true, "h:mm AP" gives false.
    line = new TlText(formatLastSeen(presence_->lastSeenAt, texts, Clock::current().now(),
                                     !QLocale::system().timeFormat(QLocale::ShortFormat).contains(
                                         QLatin1String("AP"), Qt::CaseInsensitive)),
                      TalvioTypography::body(), ColorRole::inkMuted);
    line->setObjectName(QStringLiteral("person.presence"));
  }
  return line;
}

// Gives the unblock button alone for a blocked person, otherwise a row of tiles, and null when
// there is nothing to offer, so that content() adds no gap. The user's own profile has no actions.
QWidget* PersonProfileView::actions(const Person& person, bool isMe) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  if (isMe) return nullptr;
  if (blocked_) {
    auto* unblock = new TlButton(texts.personUnblock(), {}, TlButtonVariant::secondary,
                                 params_.inPane ? TlButtonSize::desktop : TlButtonSize::large);
    unblock->setKey(QStringLiteral("person.unblock"));
    unblock->setFullWidth(true);
    // `person` refers into the stored profile, which the next update replaces, so the handler
    // keeps a copy.
    const Person who = person;
    unblock->setOnPressed(lifetime_.bind([this, who] { spawn(unblockWithNote(this, container_, who.name, who.id)); }));
    return unblock;
  }
  const bool active = person.accountStatus == AccountStatus::active;
  // An existing chat stays reachable even if the account is no longer active; a suspended person
  // without a chat gets no message tile. In a pane opened from that same chat the tile is dropped,
  // as it would lead to where the user already is.
  bool messageOffered = active || chat_.has_value();
  if (params_.inPane && chat_ && params_.chat == chat_->id) messageOffered = false;

  std::vector<TlActionTile> tiles;
  if (messageOffered) {
    tiles.push_back({tlIcon("message-circle"), texts.personMessage(), QStringLiteral("person.message"),
                     lifetime_.bind([this, person] { spawn(message(person)); })});
  }
  // Calls: an active person who is not blocked (blocked returned above), while calls are offered.
  if (active && conversationCallHook() && conversationCallsOffered() && conversationCallsOffered()(container_)) {
    const std::optional<QString> chatId = chat_ ? std::optional<QString>(chat_->id) : std::nullopt;
    for (const bool video : {false, true}) {
      tiles.push_back({video ? tlIcon("video") : tlIcon("phone"), video ? texts.personVideo() : texts.personCall(),
                       video ? QStringLiteral("person.video") : QStringLiteral("person.call"),
                       lifetime_.bind([this, id = person.id, chatId, video] {
                         // Tested again on press, because the hook may have been cleared since the
                         // tile was built. Without a direct chat the call gets an empty chat id.
                         if (conversationCallHook()) conversationCallHook()(container_, id, chatId.value_or(QString()), video);
                       })});
    }
  }
  // Muting acts on a chat, so a person without a direct chat has no such tile.
  if (chat_) {
    const bool muted = chat_->isMutedAt(Clock::current().now().toUTC());
    const Chat chat = *chat_;
    tiles.push_back({muted ? tlIcon("bell") : tlIcon("bell-off"), muted ? texts.personUnmute() : texts.personMute(),
                     QStringLiteral("person.mute"), lifetime_.bind([this, person, chat] { spawn(toggleMute(person, chat)); })});
  }
  if (tiles.empty()) return nullptr;
  // One row sharing its width: icons over labels fit the narrowest window.
  auto* row = new TlActionTiles(tiles, params_.inPane, false);
  // The message tile is pushed first, so whenever it is offered it is the front one. Since render
  // builds new tiles each time, the busy state has to be applied again from opening_.
  if (messageOffered) row->tiles().front()->setBusy(opening_);
  return row;
}

QWidget* PersonProfileView::details(const Person& person) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  std::vector<QWidget*> rows;
  // Builds one row with the value above its label; `key` becomes the row's object name. The boxes
  // have no parent until the list section takes them over.
  auto detail = [&](const QString& value, const QString& label, const QString& key) {
    auto* box = new QWidget;
    box->setObjectName(key);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(2);
    auto* valueText = new TlText(value, TalvioTypography::body(), ColorRole::ink, box);
    column->addWidget(valueText);
    column->addWidget(new TlText(label, TalvioTypography::small(), ColorRole::inkMuted, box));
    rows.push_back(box);
  };
  if (!person.phone.trimmed().isEmpty()) {
    detail(formatPhoneNational(person.phone), texts.personPhoneLabel(), QStringLiteral("person.phone"));
  }
  if (!person.jobTitle.trimmed().isEmpty()) {
    detail(person.jobTitle, texts.personJobTitleLabel(), QStringLiteral("person.jobTitle"));
  }
  // Null keeps an empty card, and the spacing content() puts before it, off the page.
  if (rows.empty()) return nullptr;
  auto* section = new TlListSection(std::move(rows));
  section->setObjectName(QStringLiteral("person.details"));
  return section;
}

QWidget* PersonProfileView::content(const Person& person) {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  // Until the current user's id is known, the person is treated as someone else; the id's own
  // listener renders again and corrects that.
  const bool isMe = myId_ && *myId_ == person.id;
  const QString name = displayPersonName(person.name, texts);

  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 20, 16, 20);
  column->setSpacing(0);

  auto* avatar = new TlAvatar(name, params_.inPane ? TlAvatarSize::xl : TlAvatarSize::xxl, false, false, page);
  column->addWidget(avatar, 0, Qt::AlignHCenter);
  column->addSpacing(params_.inPane ? 8 : 12);
  auto* nameText = new TlText(name, params_.inPane ? TalvioTypography::heading() : TalvioTypography::sectionTitle(),
                              ColorRole::ink, page);
  nameText->setObjectName(QStringLiteral("person.name"));
  nameText->setHeading(true);
  nameText->setAlignment(Qt::AlignHCenter);
  column->addWidget(nameText);
  if (!params_.inPane) column->addSpacing(4);
  if (QWidget* status = statusLine(person, isMe)) {
    status->setParent(page);
    column->addWidget(status, 0, Qt::AlignHCenter);
  }
  if (QWidget* area = actions(person, isMe)) {
    column->addSpacing(params_.inPane ? 20 : 16);
    area->setParent(page);
    column->addWidget(area);
  }
  if (QWidget* card = details(person)) {
    column->addSpacing(20);
    card->setParent(page);
    column->addWidget(card);
  }
  if (isMe) {
    column->addSpacing(16);
    column->addWidget(new TlText(texts.personManagedNote(), TalvioTypography::small(), ColorRole::inkMuted, page));
  }
  // The pane has no top bar menu, so blocking is offered here; on the full page it sits in the
  // screen's menu under the same account and blocking conditions.
  const bool paneBlockOffered =
      params_.inPane && !isMe && !blocked_ && person.accountStatus != AccountStatus::deleted && blockingOffered_;
  if (paneBlockOffered) {
    column->addSpacing(20);
    auto* block =
        new TlButton(texts.personBlockUser(), lifetime_.bind([this, person] { spawn(blockFromPane(person)); }),
                     TlButtonVariant::dangerGhost, TlButtonSize::desktop, page);
    block->setKey(QStringLiteral("person.blockPane"));
    block->setFullWidth(true);
    column->addWidget(block);
  }
  column->addStretch(1);
  auto* scroll = new TlScrollView(this);
  scroll->setPage(page);
  return scroll;
}

// Opens the direct chat, creating a request for it only when none is known. The person is taken by
// value because a reference parameter could dangle once the coroutine is suspended. opening_ turns
// away a second press while the first is still waiting.
QCoro::Task<> PersonProfileView::message(Person person) {
  if (opening_) co_return;
  const LifetimeGuard alive = lifetime_.guard();
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(this);
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  std::optional<QString> chatId = chat_ ? std::optional<QString>(chat_->id) : std::nullopt;
  if (!chatId) {
    opening_ = true;
    // Rebuilds the tiles so that the message tile shows as busy; the render after the wait
    // releases it again.
    render();
    const std::shared_ptr<ConversationActions> actions = container_.read(conversationActionsProvider);
    auto opening = actions->openDirectChat(person.id);
    const Result<Chat> result = co_await std::move(opening);
    // Must come before opening_ is reset, as the view may have been destroyed during the wait.
    if (!alive) co_return;
    opening_ = false;
    render();
    if (const Err* err = result.err()) {
      // A revoked session ends quietly, as it does in toggleMute. A refused or unknown person gets
      // a note with the name, and other failures get the general one.
      if (err->failure.is<AppFailureSessionRevoked>()) co_return;
      if (err->failure.is<AppFailureForbidden>() || err->failure.is<AppFailureNotFound>()) {
        note(messenger, texts.newChatPersonUnavailable(displayPersonName(person.name, texts)));
      } else {
        note(messenger, texts.newChatOpenFailed());
      }
      co_return;
    }
    chatId = result.ok()->value.id;
  }
  // A page opened from this very chat goes back to it instead of opening it again: with both ids
  // "a", onPop is tried first, and only if it returns false does onOpenChat run. chatId is set by
  // now, so a page opened without a chat does not match.
  if (!params_.inPane && params_.chat == chatId && params_.onPop && params_.onPop()) co_return;
  if (params_.onOpenChat) params_.onOpenChat(*chatId);
}

QCoro::Task<> PersonProfileView::toggleMute(Person person, Chat chat) {
  const LifetimeGuard alive = lifetime_.guard();
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(this);
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const std::shared_ptr<ChatRepository> chats = container_.read(chatRepositoryProvider);
  std::optional<Result<void>> result;
  const QDateTime now = Clock::current().now().toUTC();
  // Decided again at the time of the press. If a one-hour mute ran out after the tile was drawn,
  // the press asks for a new duration and does not unmute.
  if (chat.isMutedAt(now)) {
    auto unmuting = chats->unmute(chat.id);
    result = co_await std::move(unmuting);
  } else {
    auto choosing = showTlMuteChoice(this, displayPersonName(person.name, texts));
    const std::optional<MuteDuration> choice = co_await std::move(choosing);
    if (!choice || !alive) co_return;
    // The clock is read again because the choice may have been open for a while. One hour picked
    // at 10:05 in a dialog opened at 10:00 ends at 11:05.
    auto muting = chats->mute(chat.id, muteEnd(*choice, Clock::current().now().toUTC()).value_or(mutedForever()));
    result = co_await std::move(muting);
  }
  // Success shows no note and draws nothing here; the tile changes once the direct chat listener
  // delivers the updated chat.
  if (const Err* err = result->err(); err && !err->failure.is<AppFailureSessionRevoked>()) {
    note(messenger, texts.personMuteFailed());
  }
}

QCoro::Task<> PersonProfileView::blockFromPane(Person person) {
  const LifetimeGuard alive = lifetime_.guard();
  auto confirming = confirmAndBlock(this, container_, person.name, person.id);
  const bool confirmed = co_await std::move(confirming);
  if (!confirmed || !alive) co_return;
  // Closes the pane only when it was opened from the direct chat with the person just blocked.
  // Otherwise it stays open, and the block state listener swaps the tiles for the unblock button.
  if (chat_ && params_.chat == chat_->id && params_.onClose) params_.onClose();
}

}  // namespace talvio
