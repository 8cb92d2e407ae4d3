/*
 * Keeps the location being shown and turns it into pages for the root navigator and the shell's
 * branches. Navigation builds a new configuration, a base match list plus pushed routes, and hands
 * it to show(), which stores it, updates the branch memory and emits changed(). New locations
 * first go through resolve(), which follows redirects, while popped and remembered configurations
 * go through showChecked(). A push returns a task that ends when its route is finished.
 */
#include "core/router/app_router.h"

#include "core/diagnostics/developer_log.h"

namespace talvio {

namespace {

const QString kAppRouterLog = QStringLiteral("talvio.router");

// Resumes the push's caller once its route has been finished.
class PushAwaiter {
 public:
  explicit PushAwaiter(std::shared_ptr<PushCompletion::Slot> slot) : slot_(std::move(slot)) {}
  bool await_ready() const noexcept { return slot_->done; }
  // Holds one waiter; a second would replace the first.
  void await_suspend(std::coroutine_handle<> waiter) noexcept { slot_->waiter = waiter; }
  void await_resume() const noexcept {}

 private:
  std::shared_ptr<PushCompletion::Slot> slot_;
};

// The slot is taken by value, so the coroutine's own frame keeps it alive until the result is
// read.
QCoro::Task<std::any> awaitPush(std::shared_ptr<PushCompletion::Slot> slot) {
  co_await PushAwaiter(slot);
  co_return slot->result;
}

// The key of a declarative page: its matched location; the innermost page also
// keeps the query, so another query shows another page.
QString pageKeyAt(const RouteMatchList& list, std::size_t index) {
  // For "/chats/7?x=1" the outer page gets the key "/chats" and the inner one "/chats/7?x=1".
  if (index + 1 < list.matches.size()) return list.matches[index].matchedLocation;
  const int question = list.uri.indexOf(QLatin1Char('?'));
  return list.matches[index].matchedLocation + (question >= 0 ? list.uri.mid(question) : QString());
}

PageSpec routePage(const RouteMatchList& list, std::size_t index, const QString& key) {
  const RouteMatch& match = list.matches[index];
  return PageSpec{PageSpec::Content::route, key, match.route->pageKind, match.route, list.stateAt(index, key)};
}

}  // namespace

// branchMemory_ is sized from table_, so table_ must be declared before it.
AppRouter::AppRouter(RouteTable table, Redirect redirect, const QString& initialLocation, QObject* parent)
    : QObject(parent), table_(std::move(table)), redirect_(std::move(redirect)), branchMemory_(table_.branches.size()) {
  // There is no configuration yet, so the redirect is given null as the current one.
  configuration_.base = resolve(initialLocation, {}, nullptr).matches;
  if (configuration_.base.inShell()) branchMemory_[configuration_.base.branch] = configuration_;
}

AppRouter::~AppRouter() = default;

std::optional<QString> AppRouter::routeRedirect(const RouteMatchList& list) const {
  for (std::size_t i = 0; i < list.matches.size(); ++i) {
    const RouteDefinition& route = *list.matches[i].route;
    if (!route.redirect) continue;
    // A redirect to the location itself is ignored, or it would repeat until the limit.
    if (auto target = route.redirect(list.stateAt(i, {})); target && *target != list.uri) return target;
  }
  return std::nullopt;
}

// Each round asks the application's redirect first and the matched routes only if it has no
// objection. A new target goes through both again: "/calls" matches, its route sends it to
// "/chats", and the second round settles there with redirected set.
AppRouter::Resolution AppRouter::resolve(QString location, std::any extra, const RouterConfiguration* current) const {
  Resolution resolution;
  for (int redirects = 0;; ++redirects) {
    std::optional<QString> next;
    if (redirect_) {
      next = redirect_(location, current);
      if (next && *next == location) next.reset();
    }
    RouteMatchList list;
    if (!next) {
      list = matchLocation(table_, location, extra);
      next = routeRedirect(list);
    }
    if (!next) {
      resolution.matches = std::move(list);
      return resolution;
    }
    // Up to redirectLimit redirects are followed; one more ends with an empty match list that
    // keeps only the location.
    if (redirects == redirectLimit) {
      developerLog(kAppRouterLog, LogLevel::warning, QStringLiteral("too many redirects in a row; showing the error page"));
      resolution.matches = RouteMatchList{};
      resolution.matches.uri = location;
      resolution.redirected = true;
      return resolution;
    }
    location = *next;
    resolution.redirected = true;
  }
}

void AppRouter::show(RouterConfiguration configuration) {
  configuration_ = std::move(configuration);
  if (configuration_.base.inShell()) {
    branchMemory_[configuration_.base.branch] = configuration_;
  } else {
    // Outside the shell each branch loses its stack, so goBranch() later starts from the initial
    // location.
    std::fill(branchMemory_.begin(), branchMemory_.end(), std::nullopt);
  }
  // Emitted last, so listeners find the configuration and the branch memory already updated.
  Q_EMIT changed();
}

void AppRouter::showChecked(RouterConfiguration candidate) {
  if (redirect_) {
    // The redirect judges the candidate, not what is on screen. If it objects, the pushed routes
    // go too, since they belonged to the old base.
    if (auto target = redirect_(candidate.base.uri, &candidate); target && *target != candidate.base.uri) {
      candidate.base = resolve(*target, {}, nullptr).matches;
      candidate.pushed.clear();
    }
  }
  show(std::move(candidate));
}

void AppRouter::go(const QString& location, std::any extra) {
  RouterConfiguration next;
  next.base = resolve(location, std::move(extra), &configuration_).matches;
  show(std::move(next));
}

// The counter gives two pushes of the same location different keys.
QString AppRouter::nextPushKey() { return QStringLiteral("push-%1").arg(++pushCount_); }

QCoro::Task<std::any> AppRouter::push(const QString& location, std::any extra) {
  Resolution resolution = resolve(location, std::move(extra), &configuration_);
  RouteMatchList& list = resolution.matches;
  const bool rootPageOnTop = !configuration_.pushed.empty() && !configuration_.pushed.back().matches.inShell();
  // A push must land on top of what is visible. A shell page fits only in the current branch and
  // with no root page above it: with "/call" pushed over "/chats", pushing "/chats/7" replaces the
  // whole configuration instead.
  const bool fits = !resolution.redirected && !list.isNotFound() && !configuration_.base.isNotFound() &&
                    (list.inShell() ? list.branch == configuration_.base.branch && !rootPageOnTop : true);
  if (!fits) {
    RouterConfiguration next;
    next.base = std::move(list);
    show(std::move(next));
    // No pushed route holds this completion, so no later pop() can deliver a result to it.
    return awaitPush(std::make_shared<PushCompletion>()->slot());
  }
  auto completion = std::make_shared<PushCompletion>();
  // Taken before the completion is moved into the pushed route.
  auto slot = completion->slot();
  RouterConfiguration next = configuration_;
  next.pushed.push_back(PushedRoute{std::move(list), nextPushKey(), std::move(completion)});
  show(std::move(next));
  // If a listener of changed() has already popped the route, the slot is done and the awaiter does
  // not suspend.
  return awaitPush(std::move(slot));
}

// Covers the same two cases as pop(), which does nothing when this is false.
bool AppRouter::canPop() const { return !configuration_.pushed.empty() || configuration_.base.matches.size() > 1; }

void AppRouter::pop(std::any result) {
  if (!configuration_.pushed.empty()) {
    RouterConfiguration next = configuration_;
    auto completion = next.pushed.back().completion;
    next.pushed.pop_back();
    showChecked(std::move(next));
    // Finished after the new configuration is shown, so the waiting caller does not resume while
    // the popped page is still current.
    completion->finish(std::move(result));
    return;
  }
  if (configuration_.base.matches.size() > 1) {
    const auto& matches = configuration_.base.matches;
    // Goes to the parent's matched location, from "/chats/7/info" to "/chats/7". The result is
    // dropped, as no push waits for it.
    go(matches[matches.size() - 2].matchedLocation);
  }
}

void AppRouter::refresh() {
  if (!redirect_) return;
  const QString current = configuration_.base.uri;
  auto target = redirect_(current, &configuration_);
  // When the redirect has no objection, pushed routes stay and nothing is emitted.
  if (!target || *target == current) return;
  RouterConfiguration next;
  next.base = resolve(*target, {}, &configuration_).matches;
  show(std::move(next));
}

void AppRouter::goBranch(int index, bool initialLocation) {
  if (index < 0 || index >= static_cast<int>(table_.branches.size())) return;
  if (!initialLocation && branchMemory_[index]) {
    // Checked again because the redirect's answer may have changed since the branch was left. The
    // copy matters, as show() overwrites or clears the memory.
    showChecked(*branchMemory_[index]);
    return;
  }
  go(table_.branches[index].initialLocation);
}

std::optional<int> AppRouter::currentBranch() const {
  if (!configuration_.base.inShell()) return std::nullopt;
  return configuration_.base.branch;
}

// Splits one configuration between two navigators: shell matches belong to the branch, the others
// to the root, which shows the shell itself as a single page below them.
std::vector<PageSpec> AppRouter::pagesOf(const RouterConfiguration& configuration, bool rootNavigator) const {
  std::vector<PageSpec> pages;
  const RouteMatchList& base = configuration.base;
  if (rootNavigator) {
    if (base.isNotFound()) {
      pages.push_back(
          PageSpec{PageSpec::Content::notFound, QStringLiteral("notFound:") + base.uri, PageKind::plain, nullptr, {}});
      return pages;
    }
    if (base.inShell())
      pages.push_back(PageSpec{PageSpec::Content::shell, QStringLiteral("shell"), PageKind::plain, nullptr, {}});
  }
  if (base.inShell() != rootNavigator) {
    for (std::size_t i = 0; i < base.matches.size(); ++i) pages.push_back(routePage(base, i, pageKeyAt(base, i)));
  }
  for (const PushedRoute& pushed : configuration.pushed) {
    if (pushed.matches.inShell() == rootNavigator) continue;
    // A pushed location adds only its innermost page, not its parents. The list is never empty,
    // since push() does not stack unmatched locations.
    pages.push_back(routePage(pushed.matches, pushed.matches.matches.size() - 1, pushed.pageKey));
  }
  return pages;
}

std::vector<PageSpec> AppRouter::rootPages() const { return pagesOf(configuration_, true); }

std::vector<PageSpec> AppRouter::branchPages(int index) const {
  // Reads the memory rather than the current configuration, so a branch in the background keeps
  // its pages; one with nothing remembered has none.
  if (index < 0 || index >= static_cast<int>(branchMemory_.size()) || !branchMemory_[index]) return {};
  return pagesOf(*branchMemory_[index], false);
}

QString currentLocationOf(const AppRouter& router) {
  return redirectLocation(router.location(), &router.configuration());
}

}  // namespace talvio
