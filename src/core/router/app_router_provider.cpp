#include "core/router/app_router_provider.h"

#include "core/router/app_gate_state.h"
#include "core/router/app_route_table.h"
#include "core/router/app_routes.h"
#include "core/router/gate_redirect.h"

namespace talvio {

namespace {

// The gate the redirect judges by; asks the router to judge again only when
// the gate really changes.
class GateHolder {
 public:
  explicit GateHolder(AppGate gate) : gate_(std::move(gate)) {}

  const AppGate& gate() const { return gate_; }
  void set(AppGate gate) {
    if (gate == gate_) return;
    gate_ = std::move(gate);
    if (onChange_) onChange_();
  }
  void onChange(std::function<void()> callback) { onChange_ = std::move(callback); }

 private:
  AppGate gate_;
  std::function<void()> onChange_;
};

// Where the window starts: the platform gives no route of its own, so the chats.
QString initialLocation() { return AppRoutes::chats; }

}  // namespace

std::shared_ptr<AppRouter> appRouter(Ref& ref) {
  // Read, not watched: the router is never rebuilt; gate changes reach it through the holder.
  auto holder = std::make_shared<GateHolder>(ref.read(appGateProvider));
  ref.listen(appGateProvider, [holder](const AppGate& gate) { holder->set(gate); });

  Ref callRef = ref;
  auto router = std::make_shared<AppRouter>(
      appRouteTable([callRef] { return callRef.mounted() && callRef.read(currentCallPresentProvider); }),
      [holder](const QString& location, const RouterConfiguration* current) {
        return resolveRedirect(holder->gate(), redirectLocation(location, current));
      },
      initialLocation());

  std::weak_ptr<AppRouter> weakRouter = router;
  holder->onChange([weakRouter] {
    if (auto router = weakRouter.lock()) router->refresh();
  });
  ref.onDispose([holder] { holder->onChange({}); });
  return router;
}

const Provider<std::shared_ptr<AppRouter>> appRouterProvider{QStringLiteral("appRouterProvider"), &appRouter};

const Provider<std::shared_ptr<const ScreenRegistry>> screenRegistryProvider{
    QStringLiteral("screenRegistryProvider"), [](Ref&) {
      // The app registry lives for the whole run; nothing to own.
      return std::shared_ptr<const ScreenRegistry>(std::shared_ptr<const ScreenRegistry>(), &ScreenRegistry::app());
    }};

}  // namespace talvio
