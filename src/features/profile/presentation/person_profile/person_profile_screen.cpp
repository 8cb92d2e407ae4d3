/*
 * Shows one user's profile as a routed page: the signed-in user's own screen, or a top bar with a
 * menu above a PersonProfileView. The constructor only prepares an empty column and listens for
 * the current user's id; the first settled answer decides, once, which of the two is built. From
 * then on the view's changed signal decides whether the menu button shows. The menu itself runs as
 * a coroutine that checks the screen's lifetime after each wait, before it touches a member.
 */
#include "features/profile/presentation/person_profile/person_profile_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/phone_number.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_context_menu.h"
#include "core/widgets/tl_top_bar.h"
#include "features/blocking/presentation/blocking_flows.h"
#include "features/people/application/current_user_provider.h"
#include "features/chats/application/direct_chat_with_provider.h"
#include "features/people/application/person_profile_providers.h"
#include "features/profile/presentation/person_profile/person_profile_view.h"
#include "core/widgets/settings_page.h"
#include "l10n/app_localizations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Nothing else here refers to this object: constructing it during static initialisation is what
// hands over the factory for "person".
const ScreenRegistration personScreenRegistration{
    "person", [](const ScreenRequest& request) -> QWidget* {
      return new PersonProfileScreen(request.container, request.router, request.state.pathParameter("userId"),
                                     request.state.nonEmptyQueryParameter("chat"));
    }};

}  // namespace

// The function-local static is created on first use, so it can be filled from any initialiser
// without depending on their order. It is shared by all screens and empty until filled.
PersonProfileScreen::OwnProfileBuilder& PersonProfileScreen::ownProfileBuilder() {
  static OwnProfileBuilder builder;
  return builder;
}

PersonProfileScreen::PersonProfileScreen(ProviderContainer& container, AppRouter& router, QString userId,
                                         std::optional<QString> chat, QWidget* parent)
    : QWidget(parent), container_(container), router_(router), userId_(std::move(userId)), chat_(std::move(chat)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  lifetime_ += container_.listen(
      currentUserIdProvider,
      [this](const AsyncValue<std::optional<QString>>& me) {
        // Only the first settled answer counts, so a later change of user does not swap the page.
        // An error also settles it, and then the page is built as another person's.
        if (built_ || me.isLoading()) return;
        build(me.hasValue() && me.value() == userId_);
      },
      true);
}

void PersonProfileScreen::build(bool isMe) {
  // Set before any widget is made, so an id that arrives during the build cannot start a second
  // one.
  built_ = true;
  auto* column = static_cast<QVBoxLayout*>(layout());
  AppRouter* router = &router_;
  if (isMe) {
    // On this path the bar, button and view stay null, so view() and moreButton() return null.
    // Without a builder the page stays empty.
    if (ownProfileBuilder()) column->addWidget(ownProfileBuilder()(container_, router, this), 1);
    return;
  }
  more_ = new TlButton;
  more_->setIcon(tlIcon("dots-vertical"));
  more_->setTooltip(AppLocalizations::ofOrEnglish(this).personMoreOptions());
  more_->setVariant(TlButtonVariant::plain);
  more_->setSize(TlButtonSize::medium);
  more_->setKey(QStringLiteral("person.more"));
  more_->setOnPressed(lifetime_.bind([this] { spawn(openMore()); }));
  bar_ = new TlTopBar({.title = QString(), .showBack = true}, {more_.data()}, this);
  bar_->setOnBack([router] {
    if (router->canPop()) router->pop();
  });
  column->addWidget(bar_);
  PersonProfileView::Params params;
  params.userId = userId_;
  params.chat = chat_;
  // False tells the view that there was nothing to go back to, and it then opens the chat through
  // onOpenChat.
  params.onPop = [router] {
    if (!router->canPop()) return false;
    router->pop();
    return true;
  };
  params.onOpenChat = [router](const QString& chatId) { router->go(AppRoutes::chat(chatId)); };
  view_ = new PersonProfileView(container_, std::move(params), this);
  column->addWidget(view_, 1);
  connect(view_, &PersonProfileView::changed, this, [this] { updateMenu(); });
  // The view's constructor may already have rendered before the signal was connected, so the first
  // state is read directly.
  updateMenu();
}

void PersonProfileScreen::updateMenu() {
  if (!more_ || !view_) return;
  const auto& person = view_->person();
  const bool canCopyPhone = person && !person->phone.trimmed().isEmpty();
  // These conditions match the ones openMore uses for its items; if they drift apart, the button
  // could open an empty menu.
  const bool canBlock =
      person && person->accountStatus != AccountStatus::deleted && view_->blockingOffered() && !view_->blocked();
  more_->setVisible(person && (canCopyPhone || canBlock));
}

QCoro::Task<> PersonProfileScreen::openMore() {
  if (!view_ || !view_->person()) co_return;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  // Copied because the view may replace its person while the menu or the confirmation is open.
  const Person person = *view_->person();
  const LifetimeGuard alive = lifetime_.guard();
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(this);
  std::vector<TlMenuItem> items;
  if (!person.phone.trimmed().isEmpty()) {
    items.push_back(TlMenuItem{int(MoreAction::copyPhone), tlIcon("copy"), texts.personCopyPhone(),
                               QStringLiteral("person.copyPhone"), false});
  }
  if (person.accountStatus != AccountStatus::deleted && view_->blockingOffered() && !view_->blocked()) {
    items.push_back(TlMenuItem{int(MoreAction::block), tlIcon("ban"), texts.personBlockUser(),
                               QStringLiteral("person.block"), true});
  }
  const QPoint corner = more_->mapToGlobal(QPoint(more_->width(), more_->height()));
  auto asking = showTlContextMenu(this, corner, std::move(items),
                                  texts.personMoreOptionsFor(displayPersonName(person.name, texts)), 220);
  const std::optional<QVariant> picked = co_await std::move(asking);
  if (!picked || !alive) co_return;
  // The item ids are the MoreAction values as ints. With two actions, a pick that is not the copy
  // goes on to blocking.
  if (picked->toInt() == int(MoreAction::copyPhone)) {
    QGuiApplication::clipboard()->setText(formatPhoneNational(person.phone));
    if (messenger) {
      messenger->hideCurrentSnackBar();
      messenger->showSnackBar(SnackBar{texts.personPhoneCopied(), std::chrono::milliseconds(4000), {}});
    }
    co_return;
  }
  auto confirming = confirmAndBlock(this, container_, person.name, person.id);
  const bool confirmed = co_await std::move(confirming);
  if (!confirmed || !alive) co_return;
  const auto direct = container_.read(directChatWithProvider(person.id));
  // Leaves the page only if it was opened from the direct chat with the person just blocked.
  // Opened from chat "a" while the direct chat is "b", it stays.
  if (chat_ && direct.hasValue() && direct.value() && direct.value()->id == *chat_ && router_.canPop()) router_.pop();
}

}  // namespace talvio
