/*
 * Shows a badge when the app configuration names the staging environment and otherwise collapses
 * to a hidden widget of height 0, decided once at construction.
 */
#include "features/settings/presentation/staging_badge.h"

#include "core/config/config_providers.h"
#include "core/widgets/tl_status_badge.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>

namespace talvio {

StagingBadge::StagingBadge(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  // A missing environment counts as not staging. The value is read, not listened to.
  const auto environment = container.read(appConfigProvider).environment;
  const bool staging = environment && *environment == AppEnvironment::staging;
  setVisible(staging);
  if (!staging) {
    setFixedHeight(0);
    return;
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 8, 0, 0);
  auto* badge = new TlStatusBadge(AppLocalizations::ofOrEnglish(this).stagingBadge(), TlBadgeTone::warning, this);
  badge->setKey(QStringLiteral("app.stagingBadge"));
  row->addWidget(badge, 0, Qt::AlignHCenter);
}

}  // namespace talvio
