/*
 * Shows the wrapped content and lays a cover over it. Two things decide about drawing: the
 * lifecycle sets covered_, and the provider tells whether a PIN is set. A change of either leads
 * to refresh(), which compares the wanted state with the drawn one and acts on a difference.
 */
#include "features/app_lock/presentation/app_lock_guard.h"

#include "core/utils/lifecycle/app_lifecycle.h"
#include "features/app_lock/application/app_lock_providers.h"
#include "features/app_lock/presentation/app_lock_access.h"
#include "features/app_lock/presentation/privacy_cover.h"

#include <QVBoxLayout>

namespace talvio {

AppLockGuard::AppLockGuard(QWidget* child, ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), child_(child) {
  setObjectName(QStringLiteral("appLock.guard"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child_);
  // The cover is a child but not in the layout, so its size has to be set by hand in refresh() and
  // resizeEvent().
  cover_ = new PrivacyCover(this);
  cover_->hide();
  lifetime_ += container_.listen(appLockControllerProvider, [this](const AppLockStatus&) { refresh(); });
  lifetime_ += container_.read(appLifecycleProvider)->changes().listen([this](const AppLifecycleState& state) {
    onLifecycle(state);
  });
}

AppLockGuard::~AppLockGuard() = default;

// Asks relative to this widget, so the answer holds even while the guard itself is not on screen.
PrivacyCover* AppLockGuard::cover() const { return cover_->isVisibleTo(this) ? cover_ : nullptr; }

void AppLockGuard::onLifecycle(AppLifecycleState state) {
  const auto controller = appLockControllerOf(container_);
  if (controller) controller->onLifecycleChanged(state);
  // A biometric prompt makes the app inactive; its return must not be hidden.
  const bool next = state != AppLifecycleState::resumed && !(controller && controller->authenticating());
  if (next == covered_) return;
  covered_ = next;
  refresh();
}

void AppLockGuard::refresh() {
  // covered_ can be true with no PIN set; nothing is drawn then until the status turns to on.
  const bool draw = covered_ && container_.read(appLockControllerProvider).is<AppLockOn>();
  if (draw == cover_->isVisibleTo(this)) return;
  cover_->setGeometry(rect());
  cover_->setVisible(draw);
  // Brings the cover above its siblings, or the content could stay in sight.
  if (draw) cover_->raise();
}

void AppLockGuard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  cover_->setGeometry(rect());
}

}  // namespace talvio
