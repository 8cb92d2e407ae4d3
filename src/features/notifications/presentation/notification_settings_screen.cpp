/*
 * Builds the notification settings page and the page that asks for the system's permission. Both
 * read their state from the container's providers and, when something changes, replace their whole
 * content with new widgets instead of updating the old ones. State that must outlast a rebuild,
 * such as a running request or an error text, therefore lives in members that are set before
 * rebuild() is called. User actions go to the controllers behind the providers, and the answers
 * come back through lifetime_ callbacks or provider listeners, which rebuild again or leave the
 * page.
 */
#include "features/notifications/presentation/notification_settings_screen.h"

#include "core/widgets/layout_clearing.h"

#include "core/theme/talvio_icons.h"
#include "core/domain/width_class.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_banner.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_list_section.h"
#include "core/widgets/tl_switch_row.h"
#include "core/widgets/tl_text.h"
#include "features/notifications/application/notification_providers.h"
#include "features/policy/application/policy_providers.h"
#include "core/widgets/settings_page.h"
#include "l10n/app_localizations.h"
#include "l10n/notification_texts.h"
#include "core/diagnostics/uncaught_errors.h"

#include <QTimer>
#include <QVBoxLayout>

namespace talvio {

using namespace Qt::StringLiterals;

namespace {

// The screen keeps the address of the request's router, so that router must outlive the screen.
const ScreenRegistration settingsScreen{"settingsNotifications", [](const ScreenRequest& request) -> QWidget* {
                                          return new NotificationSettingsScreen(request.container, &request.router);
                                        }};

const ScreenRegistration permissionScreen{"notificationPermission", [](const ScreenRequest& request) -> QWidget* {
                                            return new NotificationPermissionScreen(request.container, &request.router);
                                          }};

// Gives nothing while the provider has no value, which callers must keep apart from
// NotificationPermission::unknown.
std::optional<NotificationPermission> permissionOf(ProviderContainer& container) {
  const auto value = container.read(notificationPermissionControllerProvider);
  if (const auto* permission = value.valueOrNull()) return *permission;
  return std::nullopt;
}

}  // namespace

NotificationSettingsScreen::NotificationSettingsScreen(ProviderContainer& container, AppRouter* router, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  width_ = new WidthClassWatcher(this);
  connect(width_, &WidthClassWatcher::changed, this, [this] { rebuild(); });
  // Generic because the three providers below deliver different value types. If settings and
  // policy both change before the event loop runs again, the first call queues the timer and the
  // second returns at the flag.
  auto again = [this](const auto&) {
    // Several inputs may change in one turn: one page for all of them.
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    // Passing this as the context object drops the queued call if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
      // Cleared before the rebuild, so a change arriving while it runs can queue another one.
      rebuildQueued_ = false;
      rebuild();
    });
  };
  lifetime_ += container_.listen(notificationSettingsControllerProvider, again);
  lifetime_ += container_.listen(securityPolicyProvider, again);
  lifetime_ += container_.listen(notificationPermissionControllerProvider, again);
  rebuild();
}

NotificationSettingsScreen::~NotificationSettingsScreen() = default;

void NotificationSettingsScreen::rebuild() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const NotificationL10n& words = texts.notifications();
  const bool twoPane = width_->isTwoPane();
  // Kept in a named local because settings points to a value obtained from it and is used until
  // the end of this method.
  const auto settingsValue = container_.read(notificationSettingsControllerProvider);
  const NotificationSettings* settings = settingsValue.valueOrNull();
  const auto policyValue = container_.read(securityPolicyProvider);
  const auto* policy = policyValue.valueOrNull();
  // Either source is enough to force previews off: the security policy or the flag the backend
  // set. A policy that has not loaded forces nothing by itself.
  const bool forcedOff = (policy && policy->hideMessagePreviews) || (settings && settings->orgHidesPreviews);
  // What is shown, not what is stored. With showPreview true and forcedOff true, the switch is
  // drawn off and locked and the example hides its text, while showPreview itself stays true.
  const bool previewOn = settings && settings->showPreview && !forcedOff;
  const auto permission = permissionOf(container_);

  std::vector<QWidget*> body;
  // Granted, unknown and a permission not yet loaded show no banner. Only the blocked state leads
  // to the system settings; the other two can still be asked from here.
  if (permission && (*permission == NotificationPermission::notRequested ||
                     *permission == NotificationPermission::denied || *permission == NotificationPermission::blocked)) {
    const bool blocked = *permission == NotificationPermission::blocked;
    TlButton* button = nullptr;
    if (blocked) {
      button = new TlButton(words.openSettings(), [this] {
        // The controller is a parameter, not a capture: a coroutine's parameters are copied into
        // its frame, while the captures would vanish with this temporary lambda at its first
        // suspension. The shared_ptr also keeps the controller alive if the screen goes away
        // meanwhile.
        spawn([](std::shared_ptr<NotificationPermissionController> c) -> QCoro::Task<> {
          auto opening = c->openSettings();
          co_await std::move(opening);
        }(container_.read(notificationPermissionControllerProvider.notifier())));
      });
      button->setKey(u"notifications.systemOff.openSettings"_s);
    } else {
      button = new TlButton(words.turnOn(), [this] { turnOn(); });
      button->setKey(u"notifications.systemOff.turnOn"_s);
      // Each rebuild creates a new button, so the busy state has to be handed to it again from the
      // member.
      button->setBusy(bannerBusy_);
    }
    auto* banner =
        new TlBanner(TlBannerTone::warning,
                     blocked ? words.systemOffBlocked()
                             : words.systemOffAsk(),
                     words.systemOffTitle(), {button}, twoPane);
    banner->setObjectName(u"notifications.systemOff"_s);
    body.push_back(banner);
  }

  // Builds one row of the page. The callback holds only this and edit, not settings, because that
  // pointer is good only during this rebuild; change() reads the settings afresh when the switch
  // is used. Until the settings have loaded, each row is drawn off and gets an empty callback.
  auto switchRow = [this, settings](QString title, QString subtitle, const char* key, bool value, bool enabled,
                                    std::function<void(NotificationSettings&, bool)> edit) {
    std::function<void(bool)> onChanged;
    if (enabled) {
      onChanged = [this, edit](bool on) { change([edit, on](NotificationSettings& s) { edit(s, on); }); };
    }
    auto* row = new TlSwitchRow(std::move(title), std::move(subtitle), settings ? value : false, onChanged);
    row->setObjectName(QString::fromLatin1(key));
    return row;
  };
  const bool loaded = settings != nullptr;
  body.push_back(new TlListSection(
      {switchRow(words.enabledTitle(),
                 words.enabledSubtitle(), "notifications.enabled",
                 loaded && settings->enabled, loaded, [](NotificationSettings& s, bool on) { s.enabled = on; }),
       switchRow(words.soundTitle(),
                 words.soundSubtitle(), "notifications.sound",
                 loaded && settings->sound, loaded, [](NotificationSettings& s, bool on) { s.sound = on; })}));
  body.push_back(new TlListSection(
      {switchRow(words.previewTitle(),
                 words.previewSubtitle(), "notifications.preview",
                 previewOn, loaded && !forcedOff, [](NotificationSettings& s, bool on) { s.showPreview = on; }),
       switchRow(words.senderTitle(),
                 words.senderSubtitle(), "notifications.sender",
                 loaded && settings->showSender, loaded, [](NotificationSettings& s, bool on) { s.showSender = on; })},
      words.privacy()));
  if (error_) {
    auto* error = new TlText(*error_, TalvioTypography::small(), ColorRole::danger);
    error->setKey(u"notifications.error"_s);
    error->setLiveRegion(true);
    body.push_back(error);
  }
  // The example follows the same values as the switches: showSender decides between a sender and
  // the app's name, previewOn between message text and a plain count of one. It needs loaded
  // settings, as showSender is read through the pointer without a further check.
  if (!twoPane && loaded) {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new TlText(words.previewHeader(),
                              TalvioTypography::small(), ColorRole::inkMuted);
    column->addWidget(header);
    auto* card = new QWidget;
    card->setObjectName(u"notifications.example"_s);
    card->setAccessibleName(words.exampleLabel(previewOn));
    auto* cardColumn = new QVBoxLayout(card);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(new TlText(settings->showSender
                                       ? words.exampleSender()
                                       : texts.appTitle(),
                                   TalvioTypography::body(), ColorRole::ink));
    titleRow->addStretch(1);
    titleRow->addWidget(new TlText(words.exampleNow(),
                                   TalvioTypography::small(), ColorRole::inkMuted));
    cardColumn->addLayout(titleRow);
    cardColumn->addWidget(new TlText(previewOn ? words.exampleText()
                                               : texts.notificationNewMessages(1),
                                     TalvioTypography::body(), ColorRole::inkMuted));
    column->addWidget(card);
    body.push_back(section);
  }
  auto* note = new SettingsNote(forcedOff ? words.noteForced(!twoPane)
                                          : words.noteCan(!twoPane),
                                !twoPane);
  note->setObjectName(u"notifications.note"_s);
  body.push_back(note);

  // Empty on the first build. Later the old page stays alive and visible until the new one is in
  // the layout, because hiding it first would take the focus from its switch before it could be
  // handed over.
  QWidget* old = page_;
  page_ = new SettingsPage(
      {words.settingsTitle(),
       twoPane ? std::optional(words.settingsDescription())
               : std::nullopt,
       16, false},
      std::move(body), nullptr, this);
  page_->setObjectName(u"settings.page.notifications"_s);
  // Decided when the page is built: without a screen to return to, no back action is set. The
  // callback copies the router pointer, so it does not depend on this screen.
  if (router_ && router_->canPop()) page_->setOnBack([router = router_] { router->pop(); });
  layout()->addWidget(page_);
  if (old) {
    // A switch toggled from the keyboard keeps the focus on the new page.
    handFocusOver(old, page_);
    // The old page may be running the tap that led here: it goes later, out of the tree now.
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
  }
}

// Applies edit to a copy of the current settings and saves the whole copy, so fields the edit
// leaves alone go along unchanged. Does nothing while no settings are loaded.
void NotificationSettingsScreen::change(const std::function<void(NotificationSettings&)>& edit) {
  const auto value = container_.read(notificationSettingsControllerProvider);
  const auto* current = value.valueOrNull();
  if (!current) return;
  NotificationSettings next = *current;
  edit(next);
  // Only the backend may set this flag, so whatever edit did to it is undone before saving.
  next.orgHidesPreviews = current->orgHidesPreviews;
  // Cleared and redrawn before the save starts, so the message of an earlier failure does not
  // stand beside a new attempt.
  error_.reset();
  rebuild();
  auto saving = container_.read(notificationSettingsControllerProvider.notifier())->save(next);
  lifetime_.run(std::move(saving), [this](std::optional<AppFailure> failure) {
    // An empty failure means the save succeeded. Otherwise the text stays in error_, and each
    // rebuild shows it again until the next change clears it.
    if (!failure) return;
    error_ = failure->is<AppFailureNetwork>() ? AppLocalizations::ofOrEnglish(this).notifications().saveOffline()
                                              : AppLocalizations::ofOrEnglish(this).notifications().saveFailed();
    rebuild();
  });
}

void NotificationSettingsScreen::turnOn() {
  // The flag allows one request at a time; the rebuild after setting it shows the button as busy.
  if (bannerBusy_) return;
  bannerBusy_ = true;
  rebuild();
  auto asking = container_.read(notificationPermissionControllerProvider.notifier())->request();
  // The answer itself is ignored: rebuild() reads the permission from the provider again and
  // decides from it whether the banner stays. The flag must be reset first, since the new button
  // copies it.
  lifetime_.run(std::move(asking), [this](NotificationPermission) {
    bannerBusy_ = false;
    rebuild();
  });
}

// ---- the permission page

NotificationPermissionScreen::NotificationPermissionScreen(ProviderContainer& container, AppRouter* router,
                                                           QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(u"notificationPermission.page"_s);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // A grant closes the page even when it did not come from this page's own request. When it did,
  // the request's callback may call leave() as well, and left_ turns the second call into a no-op.
  lifetime_ += container_.listen(notificationPermissionControllerProvider,
                                 [this](const AsyncValue<NotificationPermission>& value) {
                                   if (const auto* permission = value.valueOrNull();
                                       permission && *permission == NotificationPermission::granted) {
                                     leave();
                                     return;
                                   }
                                   rebuild();
                                 });
  rebuild();
}

NotificationPermissionScreen::~NotificationPermissionScreen() {
  if (!left_) {
    // Left by the back action: the prompt counts as handled.
    spawn(container_.read(notificationPermissionControllerProvider.notifier())->markPromptDone());
  }
}

// Chooses one of three forms. Blocked always wins. Denied shows its own form only after a request
// made on this page was refused, so a user who arrives with an old denial still sees the "ask"
// form first. Everything else, including a permission not yet loaded, also gives "ask".
void NotificationPermissionScreen::rebuild() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const NotificationL10n& words = texts.notifications();
  const auto permission = permissionOf(container_);
  QString form = u"ask"_s;
  if (permission == NotificationPermission::blocked) {
    form = u"blocked"_s;
  } else if (permission == NotificationPermission::denied && refused_) {
    form = u"denied"_s;
  }
  TlFullScreenStateParams params;
  params.layout = TlStateLayout::page;
  TlStateAction primary;
  if (form == u"ask"_s) {
    params.icon = tlIcon("bell");
    params.title = words.askTitle();
    params.body = words.askBody();
    params.tone = TlStateTone::brand;
    primary = TlStateAction{words.turnOn(), [this] { request(); },
                            TlButtonVariant::primary, u"notificationPermission.allow"_s, busy_};
  } else if (form == u"denied"_s) {
    params.icon = tlIcon("bell-off");
    params.title = words.deniedTitle();
    params.body = words.deniedBody();
    primary = TlStateAction{words.tryAgain(), [this] { request(); },
                            TlButtonVariant::primary, u"notificationPermission.tryAgain"_s, busy_};
  } else {
    params.icon = tlIcon("bell-off");
    params.title = words.blockedTitle();
    params.body = words.blockedBody();
    primary = TlStateAction{words.openSettings(),
                            [this] {
                              spawn([](std::shared_ptr<NotificationPermissionController> c) -> QCoro::Task<> {
                                auto opening = c->openSettings();
                                co_await std::move(opening);
                              }(container_.read(notificationPermissionControllerProvider.notifier())));
                            },
                            TlButtonVariant::primary, u"notificationPermission.openSettings"_s, false};
  }
  params.actions.push_back(primary);
  // While a request runs, the button gets an empty callback, so the page cannot be left through it
  // before the answer arrives.
  params.actions.push_back(TlStateAction{words.notNow(),
                                         busy_ ? std::function<void()>() : [this] { leave(); }, TlButtonVariant::ghost,
                                         u"notificationPermission.notNow"_s, false});
  // The tap that led here may come from a button inside this old state, as in request(), so it is
  // taken out at once but deleted only when control returns to the event loop.
  if (state_) {
    state_->hide();
    state_->setParent(nullptr);
    state_->deleteLater();
  }
  auto* state = new TlFullScreenState(params, nullptr, this);
  state->setObjectName(u"notificationPermission.state."_s + form);
  state_ = state;
  layout()->addWidget(state_);
}

void NotificationPermissionScreen::request() {
  // Stops a second request while the first is still waiting for its answer.
  if (busy_) return;
  busy_ = true;
  rebuild();
  auto asking = container_.read(notificationPermissionControllerProvider.notifier())->request();
  lifetime_.run(std::move(asking), [this](NotificationPermission answer) {
    // On a grant busy_ stays set and nothing is redrawn, since the page is about to close.
    if (answer == NotificationPermission::granted) {
      leave();
      return;
    }
    busy_ = false;
    // Set for any answer but a grant. It lets rebuild() show the "denied" form, and it is never
    // reset, so a later denial on this page shows that form too.
    refused_ = true;
    rebuild();
  });
}

void NotificationPermissionScreen::leave() {
  if (left_) return;
  // Set before the marking starts, so neither a second call nor the destructor marks the prompt
  // again.
  left_ = true;
  auto marking = container_.read(notificationPermissionControllerProvider.notifier())->markPromptDone();
  // Navigation waits for the marking to finish. It returns to the previous screen if there is one
  // and otherwise goes to the chats, for a page opened with nothing beneath it. Without a router
  // the prompt is only marked.
  lifetime_.run(std::move(marking), [this] {
    if (!router_) return;
    if (router_->canPop()) {
      router_->pop();
    } else {
      router_->go(AppRoutes::chats);
    }
  });
}

}  // namespace talvio
