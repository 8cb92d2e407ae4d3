/*
 * Shows a support page with an email row, the collected details and a button to copy them, in one
 * form for signed-in users and another for signed-out ones. Details arrive piecemeal: the version
 * and profile through provider listeners, the device through a coroutine, each storing its part in
 * details_ and calling rebuild(), which replaces the whole page. The email and the copied text are
 * both made from rows(), so they match what is on screen. Coroutines hold their own copy of alive_
 * and check it after waiting, before they touch the screen again.
 */
#include "features/support/presentation/contact_support_screen.h"

#include "core/theme/talvio_icons.h"
#include "core/config/config_providers.h"
#include "core/di/api_providers.h"
#include "core/di/async_value.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/width_class.h"
#include "core/network/device_identity.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_list_row.h"
#include "core/widgets/tl_list_section.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/tl_top_bar.h"
#include "features/account/application/my_profile_provider.h"
#include "core/widgets/settings_page.h"
#include "features/support/data/url_support_mailer.h"
#include "l10n/app_localizations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

const ScreenRegistration signedInSupport{"settingsSupport", [](const ScreenRequest& request) -> QWidget* {
                                           return new ContactSupportScreen(request.container, &request.router, false);
                                         }};

const ScreenRegistration signedOutSupport{"signInSupport", [](const ScreenRequest& request) -> QWidget* {
                                            return new ContactSupportScreen(request.container, &request.router, true);
                                          }};

// The signed-out page: a top bar with a back button over a centred column.
class SignedOutPage final : public QWidget {
 public:
  SignedOutPage(const QString& title, std::function<void()> onBack, std::vector<QWidget*> blocks) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The flag is read here because the next line moves onBack away, which would leave it empty.
    auto* bar = new TlTopBar({title, static_cast<bool>(onBack)}, {}, this);
    if (onBack) bar->setOnBack(std::move(onBack));
    column->addWidget(bar);
    auto* scroll = new TlScrollView(this);
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(24, 24, 24, 24);
    auto* content = new QWidget(page);
    content->setMaximumWidth(672);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(16);
    for (QWidget* block : blocks) list->addWidget(block);
    list->addStretch(1);
    row->addStretch(1);
    // The large stretch gives the column nearly all the width until it reaches its maximum of 672;
    // the two side stretches then share the rest. In a page 1000 wide, 952 remain inside the
    // margins, leaving 140 on each side.
    row->addWidget(content, 1000);
    row->addStretch(1);
    scroll->setPage(page);
    column->addWidget(scroll, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The colour is looked up at paint time, so a repaint picks up the current theme.
    painter.fillRect(rect(), TalvioColorsContext::colors(this).bg);
  }
};

}  // namespace

ContactSupportScreen::ContactSupportScreen(ProviderContainer& container, AppRouter* router, bool signedOut,
                                           QWidget* parent)
    : QWidget(parent), container_(container), router_(router), signedOut_(signedOut) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  address_ = container_.read(supportEmailProvider);
  watches_.push_back(container_.listen(
      appVersionProvider,
      [this](const AsyncValue<QString>& version) {
        // A version that is loading or failed clears the stored one, and its row then has an empty
        // value.
        details_.appVersion = version.valueOrNull() ? std::optional<QString>(*version.valueOrNull()) : std::nullopt;
        rebuild();
      },
      true));
  // Signed out there is no profile to ask for, and rows() leaves the account row out as well.
  if (!signedOut_) {
    watches_.push_back(container_.listen(
        myProfileProvider,
        [this](const AsyncValue<Person>& profile) {
          // Without a value the earlier name and phone are kept, so a reload does not blank the
          // account row.
          if (const Person* person = profile.valueOrNull()) {
            details_.accountName = person->name;
            details_.accountPhone = person->phone;
          }
          rebuild();
        },
        true));
  }
  // Runs on its own; the page below is shown without waiting for the device.
  spawn(loadDevice());
  rebuild();
}

// Marks the screen as gone for coroutines still waiting, which share this flag, and then ends the
// subscriptions whose callbacks use this object.
ContactSupportScreen::~ContactSupportScreen() {
  *alive_ = false;
  for (auto& watch : watches_) watch.close();
}

QCoro::Task<> ContactSupportScreen::loadDevice() {
  auto alive = alive_;
  auto store = container_.read(deviceIdentityStoreProvider);
  try {
    const DeviceIdentity identity = co_await store->read();
    // After the wait this object may no longer exist, so the local copy of the flag is checked
    // before any member is used.
    if (!*alive) co_return;
    details_.deviceName = identity.deviceName;
    details_.platform = identity.systemLabel();
    rebuild();
  } catch (...) {
    // The device line stays empty.
  }
}

std::vector<SupportDetailRow> ContactSupportScreen::rows() const {
  return supportDetailRows(details_, AppLocalizations::ofOrEnglish(this), !signedOut_);
}

void ContactSupportScreen::rebuild() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  auto* email =
      new TlListRow({texts.supportEmail(), tlIcon("mail"), address_, std::nullopt, false, true, std::nullopt},
                    [this] { spawn(emailSupport()); });
  email->setObjectName(QStringLiteral("support.email"));

  std::vector<QWidget*> detailRows;
  for (const SupportDetailRow& row : rows()) {
    auto* entry = new TlListRow({row.value, QString(), row.label, std::nullopt, false, false, std::nullopt});
    entry->setObjectName(QStringLiteral("support.detail.") + row.id);
    detailRows.push_back(entry);
  }
  auto* details = new QWidget;
  auto* detailsColumn = new QVBoxLayout(details);
  detailsColumn->setContentsMargins(0, 0, 0, 0);
  detailsColumn->setSpacing(8);
  detailsColumn->addWidget(new TlListSection(std::move(detailRows), texts.supportDetailsTitle()));
  // The small, left-aligned button is used only for signed-in users in a two-pane window;
  // otherwise it spans the full width.
  const bool compactButton = !signedOut_ && WidthClassContext::isTwoPane(*this);
  auto* copy = new TlButton(
      texts.supportCopy(), [this] { copyDetails(); }, TlButtonVariant::secondary,
      compactButton ? TlButtonSize::desktop : TlButtonSize::medium);
  copy->setKey(QStringLiteral("support.copy"));
  copy->setFullWidth(!compactButton);
  detailsColumn->addWidget(copy, 0, compactButton ? Qt::AlignLeft : Qt::Alignment());

  auto* footnote = new SettingsNote(signedOut_ ? texts.supportFootnoteSignedOut() : texts.supportFootnoteSignedIn());
  footnote->setObjectName(QStringLiteral("support.footnote"));

  std::vector<QWidget*> blocks{new TlListSection({email}), details, footnote};
  const QString intro = signedOut_ ? texts.supportIntroSignedOut() : texts.supportIntroSignedIn();
  if (page_) {
    // Hidden at once so that the old and new pages are not visible together; deletion waits
    // because a handler in the old page may still be running.
    page_->hide();
    page_->deleteLater();
  }
  std::function<void()> back;
  // Decided anew on each rebuild: with nothing to go back to, the callback stays empty and the
  // page gets no back action.
  if (router_ && router_->canPop()) back = [router = router_] { router->pop(); };
  if (signedOut_) {
    auto* introText = new TlText(intro, TalvioTypography::body(), ColorRole::inkMuted);
    // The signed-out page has no slot for an introduction, so it becomes the first block; the
    // settings page takes it as a parameter.
    blocks.insert(blocks.begin(), introText);
    page_ = new SignedOutPage(texts.settingsContactSupport(), back, std::move(blocks));
  } else {
    auto* page = new SettingsPage({texts.settingsContactSupport(), intro, 24, false}, std::move(blocks));
    if (back) page->setOnBack(back);
    page_ = page;
  }
  page_->setObjectName(QStringLiteral("support.page"));
  page_->setParent(this);
  layout()->addWidget(page_);
}

// Uses the messenger found for this widget, or else creates one of its own and reuses it for later
// notes.
void ContactSupportScreen::note(const QString& text) {
  SnackBarMessenger* messenger = SnackBarMessenger::of(this);
  if (!messenger) {
    if (!messenger_) messenger_ = new SnackBarMessenger(this);
    messenger = messenger_;
  }
  messenger->hideCurrentSnackBar();
  messenger->showSnackBar(SnackBar{text, std::chrono::milliseconds(4000), QStringLiteral("support.note")});
}

// Collects everything the mail needs before waiting. If no mail app opens, the address is put on
// the clipboard and a note says so, leaving the user a way to write by hand.
QCoro::Task<> ContactSupportScreen::emailSupport() {
  auto alive = alive_;
  auto mailer = container_.read(supportMailerProvider);
  const QString address = address_;
  const QString body = supportEmailBody(supportDetailLines(rows()));
  const QString subject = AppLocalizations::ofOrEnglish(this).supportSubject();
  const bool opened = co_await mailer->compose(subject, body, address);
  // When the screen was closed meanwhile, the clipboard is left alone too.
  if (opened || !*alive) co_return;
  QGuiApplication::clipboard()->setText(address);
  note(AppLocalizations::ofOrEnglish(this).supportNoMailApp());
}

void ContactSupportScreen::copyDetails() {
  // The same lines as in the email body, without the two leading line breaks.
  QGuiApplication::clipboard()->setText(supportDetailLines(rows()).join(QLatin1Char('\n')));
  note(AppLocalizations::ofOrEnglish(this).supportCopied());
}

}  // namespace talvio
