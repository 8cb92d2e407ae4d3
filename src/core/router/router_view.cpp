/*
 * Keeps the widgets in step with the router: each change signal fetches the root pages, hands them
 * to the root navigator and then lets the shell update its branches. The root navigator and the
 * shell get their pages from the same builder function, which picks the shell, a registered screen
 * or the not-found page.
 */
#include "core/router/router_view.h"

#include "core/router/app_router.h"
#include "core/router/not_found_screen.h"
#include "core/router/screen_registry.h"
#include "core/router/stateful_navigation_shell.h"

#include <QVBoxLayout>

namespace talvio {

RouterView::RouterView(std::shared_ptr<AppRouter> router, ProviderContainer& container,
                       std::shared_ptr<const ScreenRegistry> registry, QWidget* parent)
    : QWidget(parent), router_(std::move(router)), container_(container), registry_(std::move(registry)) {
  // Wiring mistakes throw here, before any page is built.
  registry_->check(router_->table());
  setObjectName(QStringLiteral("router.view"));
  root_ = new NavigatorView(QStringLiteral("root"), [this](const PageSpec& page) { return buildPage(page); }, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(root_);
  connect(router_.get(), &AppRouter::changed, this, &RouterView::sync);
  sync();
}

RouterView::~RouterView() = default;

QWidget* RouterView::currentPage() const {
  QWidget* top = root_->topPage();
  // The root page may be the shell itself or a frame around it; either way the page wanted is the
  // current branch's top one.
  if (shell_ && top && (top == shell_ || top->isAncestorOf(shell_))) return shell_->branchNavigator(shell_->currentIndex())->topPage();
  return top;
}

QWidget* RouterView::buildPage(const PageSpec& page) {
  switch (page.content) {
    case PageSpec::Content::shell: {
      auto* shell = new StatefulNavigationShell(*router_, [this](const PageSpec& p) { return buildPage(p); });
      shell_ = shell;
      if (const ShellBuilder* frame = registry_->shell()) return (*frame)(*shell, container_);
      return shell;
    }
    case PageSpec::Content::notFound:
      return new NotFoundScreen(*router_);
    case PageSpec::Content::route:
      break;
  }
  const ScreenBuilder* builder = registry_->find(page.route->name);
  if (!builder) return new NotFoundScreen(*router_);
  QWidget* screen = (*builder)(ScreenRequest{page.state, container_, *router_});
  if (page.route->screenKey) screen->setObjectName(page.route->screenKey(page.state));
  return screen;
}

void RouterView::sync() {
  const auto pages = router_->rootPages();
  const bool inShell =
      std::any_of(pages.begin(), pages.end(), [](const PageSpec& p) { return p.content == PageSpec::Content::shell; });
  // Cleared by hand because a discarded page is deleted later, so the pointer would still be set
  // below.
  if (!inShell) shell_ = nullptr;
  // May build the shell and set shell_, so the shell can only be synced afterwards.
  root_->setPages(pages);
  if (shell_) shell_->sync();
}

}  // namespace talvio
