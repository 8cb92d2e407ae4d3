#include "app/desktop/desktop_platform.h"

#include <stdexcept>

namespace talvio {

namespace {

[[noreturn]] void notInstalled(const char* provider) {
  throw std::logic_error(std::string(provider) + " is installed by start-up and has no value without it");
}

}  // namespace

const Provider<DesktopShellPlatform> desktopShellPlatformProvider{
    QStringLiteral("desktopShellPlatformProvider"),
    [](Ref&) -> DesktopShellPlatform { notInstalled("desktopShellPlatformProvider"); }};

const Provider<std::shared_ptr<WindowController>> windowControllerProvider{
    QStringLiteral("windowControllerProvider"),
    [](Ref&) -> std::shared_ptr<WindowController> { notInstalled("windowControllerProvider"); }};

std::vector<Override> desktopPlatformOverrides() {
  std::vector<Override> overrides;
  overrides.push_back(desktopShellPlatformProvider.overrideWithValue(DesktopShellPlatform::linuxDesktop));
  overrides.push_back(windowControllerProvider.overrideWith(
      [](Ref&) -> std::shared_ptr<WindowController> { return std::make_shared<QtWindowController>(); }));
  return overrides;
}

}  // namespace talvio
