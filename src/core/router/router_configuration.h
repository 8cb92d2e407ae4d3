#pragma once

#include "core/router/route_match.h"

#include <QString>

#include <any>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace talvio {

// Hands a pushed route's result to whoever awaits the push. Finishing happens
// once: with the popped result, or with nothing when the route goes any other
// way (its last holder destroys it).
class PushCompletion {
 public:
  struct Slot {
    std::any result;
    bool done = false;
    std::coroutine_handle<> waiter;
  };

  PushCompletion() : slot_(std::make_shared<Slot>()) {}
  ~PushCompletion() { finish({}); }
  PushCompletion(const PushCompletion&) = delete;
  PushCompletion& operator=(const PushCompletion&) = delete;

  // The waiter resumes on a later turn of the event loop.
  void finish(std::any result);
  const std::shared_ptr<Slot>& slot() const { return slot_; }

 private:
  std::shared_ptr<Slot> slot_;
};

// A route pushed on top of the location gone to.
struct PushedRoute {
  RouteMatchList matches;
  QString pageKey;
  std::shared_ptr<PushCompletion> completion;
};

// What the router shows: the location gone to and the routes pushed over it.
struct RouterConfiguration {
  RouteMatchList base;
  std::vector<PushedRoute> pushed;

  // The location of the page on top: the top pushed route, else the location gone to.
  QString topLocation() const { return pushed.empty() ? base.uri : pushed.back().matches.uri; }
};

// The location the gate judges for a navigation to `location`: when that is the
// current location (a refresh), the route pushed on top of it, so a pushed
// screen is what the gate sees and what "from" records.
QString redirectLocation(const QString& location, const RouterConfiguration* current);

// One page of a navigator.
struct PageSpec {
  enum class Content { route, shell, notFound };
  Content content = Content::route;
  QString key;
  PageKind kind = PageKind::plain;
  // For route pages: the route and what it sees.
  const RouteDefinition* route = nullptr;
  RouteState state;
};

}  // namespace talvio
