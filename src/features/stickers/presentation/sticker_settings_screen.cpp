/*
 * Shows the organisation's sticker packs as a settings page with a switch for each. The page frame
 * is built once; rebuild() replaces only the body inside it, choosing between failure, loading,
 * empty and list states from what the providers hold. Flipping a switch starts change(), which
 * sends the choice to the choices notifier and waits for the outcome. A failure is kept in error_
 * and shown by the next rebuild(), so the text must be set before that call.
 */
#include "features/stickers/presentation/sticker_settings_screen.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/width_class.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_list_section.h"
#include "core/widgets/tl_loading_pill.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/settings_page.h"
#include "features/stickers/application/sticker_providers.h"
#include "features/stickers/presentation/sticker_pack_views.h"
#include "l10n/app_localizations.h"
#include "l10n/sticker_texts.h"

#include <QVBoxLayout>

namespace talvio {

namespace {

const ScreenRegistration stickerSettingsRegistration{
    "settingsStickers", [](const ScreenRequest& request) -> QWidget* {
      // The callback outlives this request, so it captures a pointer to the router rather than the
      // request itself.
      AppRouter* router = &request.router;
      return new StickerSettingsScreen(request.container, [router] {
        // When there is no earlier screen to return to, back leads to the main settings screen.
        if (router->canPop()) {
          router->pop();
        } else {
          router->go(AppRoutes::settings);
        }
      });
    }};

}  // namespace

StickerSettingsScreen::StickerSettingsScreen(ProviderContainer& container, std::function<void()> onBack,
                                             QWidget* parent)
    : QWidget(parent), container_(container) {
  // This holder stays for the screen's lifetime, so a rebuild swaps the body without touching the
  // page around it.
  area_ = new QWidget;
  areaLayout_ = new QVBoxLayout(area_);
  areaLayout_->setContentsMargins(0, 0, 0, 0);
  SettingsPage::Params params;
  params.title = AppLocalizations::ofOrEnglish(this).stickers().stickers();
  params.description = AppLocalizations::ofOrEnglish(this).stickers().settingsIntro();
  page_ = new SettingsPage(std::move(params), {area_}, nullptr, this);
  page_->setObjectName(QStringLiteral("settings.page.stickers"));
  if (onBack) page_->setOnBack(std::move(onBack));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(page_);
  // Pending choices live while this screen is open.
  lifetime_ += container_.listen(stickerPackChoicesProvider, [this](const QHash<QString, bool>&) { rebuild(); });
  lifetime_ +=
      container_.listen(stickerPacksProvider, [this](const AsyncValue<QList<StickerPack>>&) { rebuild(); });
  rebuild();
}

void StickerSettingsScreen::rebuild() {
  const AsyncValue<QList<StickerPack>> packs = container_.read(stickerPacksProvider);
  // Deferred, since a rebuild may be triggered by a switch or button inside the old body.
  if (body_) body_->deleteLater();
  auto* body = new QWidget;
  body_ = body;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  areaLayout_->addWidget(body);
  const QList<StickerPack>* list = packs.valueOrNull();
  // The failure page appears only without a list; an error that comes with a usable list leaves
  // the list on screen.
  if (!list && packs.hasError()) {
    auto* failed = new TlText(AppLocalizations::ofOrEnglish(this).stickers().packsFailed(), TalvioTypography::body(),
                              ColorRole::inkMuted);
    failed->setObjectName(QStringLiteral("stickerSettings.failed"));
    column->addWidget(failed);
    auto* retry = new TlButton(
        AppLocalizations::ofOrEnglish(this).stickers().tryAgain(),
        [this] { container_.invalidate(stickerPacksProvider); }, TlButtonVariant::secondary, TlButtonSize::adaptive);
    retry->setKey(QStringLiteral("stickerSettings.retry"));
    column->addWidget(retry, 0, Qt::AlignLeft);
    return;
  }
  if (!list) {
    auto* loading = new TlLoadingPill(AppLocalizations::ofOrEnglish(this).stickers().loading());
    loading->setObjectName(QStringLiteral("stickerSettings.loading"));
    column->addWidget(loading, 0, Qt::AlignHCenter);
    return;
  }
  if (list->isEmpty()) {
    column->addWidget(new TlText(AppLocalizations::ofOrEnglish(this).stickers().noPacksYet(), TalvioTypography::body(),
                                 ColorRole::inkMuted));
    return;
  }
  const auto choices = container_.read(stickerPackChoicesProvider.notifier());
  std::vector<QWidget*> rows;
  for (const StickerPack& pack : *list) {
    rows.push_back(new StickerPackRow(
        container_, pack, choices->isEnabled(pack),
        [this, pack](bool enabled) { lifetime_.run(change(pack, enabled), [] {}); },
        [this, id = pack.id] { spawn(showStickerPackSheet(this, container_, id)); }));
  }
  column->addWidget(new TlListSection(std::move(rows)));
  if (!error_.isEmpty()) {
    auto* error = new TlText(error_, TalvioTypography::small(), ColorRole::danger);
    error->setObjectName(QStringLiteral("stickerSettings.error"));
    error->setLiveRegion(true);
    column->addWidget(error);
  }
  const bool twoPane = WidthClassContext::isTwoPane(*this);
  column->addWidget(new TlText(twoPane ? AppLocalizations::ofOrEnglish(this).stickers().adminNoteClick()
                                       : AppLocalizations::ofOrEnglish(this).stickers().adminNoteTap(),
                               TalvioTypography::small(), ColorRole::inkMuted));
}

// Takes the pack by value so that it stays valid in the coroutine after the row that started it
// has been replaced.
QCoro::Task<> StickerSettingsScreen::change(StickerPack pack, bool enabled) {
  const LifetimeGuard alive = lifetime_.guard();
  // Cleared before the request, so a rebuild caused by the new choice no longer shows the previous
  // failure.
  error_.clear();
  auto asking = container_.read(stickerPackChoicesProvider.notifier())->setEnabled(pack, enabled);
  const std::optional<AppFailure> failure = co_await std::move(asking);
  // The screen may have been closed during the wait; no member may be touched before this check.
  if (!alive) co_return;
  // Success needs no rebuild here, since the provider listeners take care of changes.
  if (failure) {
    error_ = failure->is<AppFailureNetwork>() ? AppLocalizations::ofOrEnglish(this).stickers().noConnection()
                                              : AppLocalizations::ofOrEnglish(this).stickers().notSaved();
    rebuild();
  }
}

}  // namespace talvio
