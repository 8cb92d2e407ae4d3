/*
 * Declares the desktop services with inert defaults and builds the list of overrides that puts
 * native ones in their place. Code that reads a service provider gets an object either way, so
 * only the platform tells whether there is a desktop shell. The list sets the platform and the
 * four native services together, and has no effect until start-up installs it.
 */
#include "app/desktop/desktop_platform.h"

namespace talvio {

const Provider<std::optional<DesktopShellPlatform>> desktopShellPlatformProvider{
    QStringLiteral("desktopShellPlatformProvider"), [](Ref&) -> std::optional<DesktopShellPlatform> { return {}; }};

const Provider<std::shared_ptr<WindowController>> windowControllerProvider{
    QStringLiteral("windowControllerProvider"),
    [](Ref&) -> std::shared_ptr<WindowController> { return std::make_shared<NoopWindowController>(); }};

const Provider<std::shared_ptr<SystemTray>> systemTrayProvider{
    QStringLiteral("systemTrayProvider"),
    [](Ref&) -> std::shared_ptr<SystemTray> { return std::make_shared<NoopSystemTray>(); }};

const Provider<std::shared_ptr<AppBadge>> appBadgeProvider{
    QStringLiteral("appBadgeProvider"),
    [](Ref&) -> std::shared_ptr<AppBadge> { return std::make_shared<NoopAppBadge>(); }};

std::vector<Override> desktopPlatformOverrides() {
  std::vector<Override> overrides;
  overrides.push_back(desktopShellPlatformProvider.overrideWithValue(DesktopShellPlatform::linuxDesktop));
  overrides.push_back(windowControllerProvider.overrideWith(
      [](Ref&) -> std::shared_ptr<WindowController> { return std::make_shared<NativeWindowController>(); }));
  overrides.push_back(systemTrayProvider.overrideWith(
      [](Ref&) -> std::shared_ptr<SystemTray> { return std::make_shared<NativeSystemTray>(); }));
  overrides.push_back(appBadgeProvider.overrideWith([](Ref& ref) -> std::shared_ptr<AppBadge> {
    // The badge works with the same window and tray objects that the providers hand out, not with
    // ones of its own. If another override has installed a different implementation, the cast
    // yields null and NativeAppBadge is given null in that place.
    auto window = std::dynamic_pointer_cast<NativeWindowController>(ref.watch(windowControllerProvider));
    auto tray = std::dynamic_pointer_cast<NativeSystemTray>(ref.watch(systemTrayProvider));
    return std::make_shared<NativeAppBadge>(std::move(window), tray);
  }));
  overrides.push_back(launchAtLoginServiceProvider.overrideWith(
      [](Ref&) -> std::shared_ptr<LaunchAtLoginService> { return std::make_shared<NativeLaunchAtLoginService>(); }));
  return overrides;
}

}  // namespace talvio
