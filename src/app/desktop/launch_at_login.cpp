/*
 * Keeps the shown start-at-sign-in value in step with the service. build() loads it, refresh()
 * reads it again, and toggle() changes it; the latter two drop their result if the notifier has
 * been disposed of while they waited. The default service reports false to each request, so a
 * toggle there falls back to off.
 */
#include "app/desktop/launch_at_login.h"

namespace talvio {

QCoro::Task<bool> LaunchAtLoginSetting::build(Ref& ref) {
  ref.onDispose([this] { lifetime_.renew(); });
  service_ = ref.watch(launchAtLoginServiceProvider);
  auto service = service_;
  co_return co_await service->isEnabled();
}

QCoro::Task<> LaunchAtLoginSetting::refresh() {
  const LifetimeGuard alive = lifetime_.guard();
  auto service = service_;
  if (!service) co_return;
  const bool enabled = co_await service->isEnabled();
  if (!alive || !mounted()) co_return;
  const AsyncValue<bool> now = state();
  const bool* shown = now.valueOrNull();
  // Listeners are told only of a real change, not of each reading.
  if (!shown || *shown != enabled) setData(enabled);
}

QCoro::Task<> LaunchAtLoginSetting::toggle() {
  const LifetimeGuard alive = lifetime_.guard();
  auto service = service_;
  if (!service) co_return;
  std::optional<bool> current;
  const AsyncValue<bool> shownNow = state();
  if (const bool* shown = shownNow.valueOrNull()) current = *shown;
  // The shown value decides the direction, so the user gets the opposite of what is on screen. The
  // service is asked only when no value is shown yet.
  if (!current) current = co_await service->isEnabled();
  if (!alive || !mounted()) co_return;
  // From false this shows true at once. If the service then reports false, the last line sets the
  // value back to false.
  setData(!*current);
  const bool now = co_await service->setEnabled(!*current);
  if (alive && mounted()) setData(now);
}

const Provider<std::shared_ptr<LaunchAtLoginService>> launchAtLoginServiceProvider{
    QStringLiteral("launchAtLoginServiceProvider"),
    [](Ref&) -> std::shared_ptr<LaunchAtLoginService> { return std::make_shared<NoopLaunchAtLoginService>(); }};

const NotifierProvider<LaunchAtLoginSetting> launchAtLoginSettingProvider{
    QStringLiteral("launchAtLoginSettingProvider")};

}  // namespace talvio
