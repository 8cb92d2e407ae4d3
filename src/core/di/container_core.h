#pragma once

// Internal to core/di: the element graph behind ProviderContainer. Only the
// .cpp files of this folder include it.

#include "core/di/provider_base.h"
#include "core/di/ref.h"
#include "core/utils/clock.h"

#include <QObject>

#include <coroutine>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace talvio::di {

class ContainerCore;

// Shared by the copies of one build's Ref.
struct RefState {
  ContainerCore* core = nullptr;
  Element* element = nullptr;
  ProviderId id;  // for messages, formatted only when needed
  bool alive = true;
};

// `watcher`'s build watches `target`.
struct Edge {
  Element* watcher = nullptr;
  Element* target = nullptr;
  Selection selection;
  // Selecting edges: the selected value the watcher's build saw.
  std::shared_ptr<const void> last;
  bool attached = true;
  // Where this edge sits in the target's watchers, for removal in constant time.
  std::list<std::shared_ptr<Edge>>::iterator position;
};

struct Listener {
  std::uint64_t id = 0;
  Element* target = nullptr;
  // The element whose build registered it; null for the container's listeners.
  Element* owner = nullptr;
  Selection selection;
  ChangeFn onChange;
  ErrorFn onError;
  std::shared_ptr<const void> last;
  bool hasLast = false;
  std::exception_ptr lastError;
  bool active = true;
};

enum class BuildState { unbuilt, building, built };

// One provider inside one container.
class Element : public std::enable_shared_from_this<Element> {
 public:
  Element(ContainerCore& core, ProviderId id) : core(core), id(std::move(id)) {}

  const ProviderDef& def() const { return *id.def; }
  bool isAsync() const { return id.def->async; }
  QString name() const { return id.toString(); }

  ContainerCore& core;
  ProviderId id;  // with the definition in force (an override's, when there is one)
  BuildState state = BuildState::unbuilt;
  bool removed = false;

  // A T, State or AsyncState. Async elements keep theirs across rebuilds.
  std::shared_ptr<const void> value;
  // The error of a failed synchronous build, rethrown to readers.
  std::exception_ptr error;
  std::shared_ptr<NotifierBase> notifier;

  std::shared_ptr<RefState> refState;
  std::shared_ptr<Ref> ref;
  std::uint64_t generation = 0;
  std::vector<std::function<void()>> disposeCallbacks;
  std::vector<std::shared_ptr<Edge>> dependencies;
  std::list<std::shared_ptr<Edge>> watchers;  // in the order the watches began
  std::vector<std::shared_ptr<Listener>> listeners;
  std::vector<std::uint64_t> ownListeners;
  bool keepAlive = false;

  int retryCount = 0;
  bool nextBuildIsRetry = false;
  std::unique_ptr<TimerHandle> retryTimer;
  // The error that a watched provider rethrew into this build: that provider's
  // own retry rebuilds this one, so this one does not retry it again.
  std::exception_ptr dependencyError;

  // Coroutines waiting for the current load to end (AsyncSettled).
  std::vector<std::coroutine_handle<>> settleWaiters;

  // An async result that arrived while the build was still running.
  struct Pending {
    std::shared_ptr<const void> data;
    std::exception_ptr error;
  };
  std::optional<Pending> pending;
};

class ContainerCore {
 public:
  ContainerCore(std::vector<Override> overrides, RetryRule defaultRetry);
  ~ContainerCore();
  ContainerCore(const ContainerCore&) = delete;
  ContainerCore& operator=(const ContainerCore&) = delete;

  // Entry points. `caller` is the element whose Ref is used, or null for the container.
  std::shared_ptr<const void> read(Element* caller, const ProviderId& id, const Selection& selection);
  std::shared_ptr<const void> watch(Element& caller, const ProviderId& id, const Selection& selection);
  std::uint64_t listen(Element* owner, const ProviderId& id, const Selection& selection, ChangeFn onChange,
                       ErrorFn onError, bool fireImmediately);
  void removeListener(std::uint64_t id);
  bool isListenerActive(std::uint64_t id) const;
  void invalidate(const InvalidationTarget& target);
  void invalidateSelf(Element& element);
  void keepAlive(Element& element);
  bool exists(const ProviderId& id) const;
  void dispose();
  bool isDisposed() const { return disposed_; }

  // From notifiers and async builds.
  std::shared_ptr<const void> notifierValue(Element& element);
  void setNotifierValue(Element& element, std::shared_ptr<const void> value);
  void deliver(Element& element, std::uint64_t generation, std::shared_ptr<const void> data, std::exception_ptr error);

  void checkThread() const;
  bool onOwnerThread() const;
  void addSettleWaiter(Element& element, std::coroutine_handle<> waiter);

 private:
  enum class Reason { invalidated, dependency, retry };
  struct Task {
    enum class Kind { rebuild, notify, fire, checkEdge, resume } kind;
    std::weak_ptr<Element> element;
    std::weak_ptr<Listener> listener;
    std::weak_ptr<Edge> edge;
    std::coroutine_handle<> waiter = {};
  };

  Element& elementFor(const ProviderId& id);
  Element* find(const ProviderKey& key) const;
  void ensureBuilt(Element& element);
  void build(Element& element);
  void applyPending(Element& element);
  void onBuildFailed(Element& element, std::exception_ptr error);
  void onRetryTimer(const std::weak_ptr<Element>& weak, std::uint64_t generation);
  void disposeBuild(Element& element);
  void removeElement(Element& element);
  void invalidateElements(const std::vector<Element*>& roots, Reason reason);
  bool isActive(Element& element, std::unordered_map<Element*, bool>& memo) const;
  void valueChanged(Element& element);
  bool valuesEqual(const Element& element, const std::shared_ptr<const void>& a,
                   const std::shared_ptr<const void>& b) const;
  std::shared_ptr<const void> selectFrom(Element& element, const Selection& selection) const;
  bool selectionsEqual(const Element& element, const Selection& selection, const std::shared_ptr<const void>& a,
                       const std::shared_ptr<const void>& b) const;
  bool dependsOn(Element& from, Element& to) const;
  [[noreturn]] void throwCycle(Element& element) const;

  void enqueue(Task task);
  void flush();
  void process(const Task& task);
  void deliverTo(Listener& listener, Element& element, bool firstCall);
  void checkEdge(const std::shared_ptr<Edge>& edge);
  void wakeSettleWaiters(Element& element);
  void maybeScheduleDispose(Element& element);
  void scheduleSweep();
  void sweep();
  void runCallback(const std::function<void()>& callback, Element* element, const char* what);

  std::unordered_map<ProviderKey, std::shared_ptr<Element>, ProviderKeyHash> elements_;
  std::unordered_map<ProviderKey, std::shared_ptr<const ProviderDef>, ProviderKeyHash> overrides_;
  std::unordered_map<const void*, Override::FamilyDefFactory> familyOverrides_;
  RetryRule defaultRetry_;
  std::thread::id thread_;
  std::vector<Element*> buildStack_;
  std::deque<Task> queue_;
  bool flushing_ = false;
  std::unordered_map<std::uint64_t, std::shared_ptr<Listener>> listenersById_;
  std::uint64_t nextListenerId_ = 0;
  std::vector<std::weak_ptr<Element>> disposeCandidates_;
  bool sweepScheduled_ = false;
  std::unique_ptr<QObject> eventContext_;
  std::vector<std::coroutine_handle<>> disposalWaiters_;
  // Set while disposal callbacks run: nothing may be built then.
  int runningDisposeCallbacks_ = 0;
  bool disposing_ = false;
  bool disposed_ = false;
};

}  // namespace talvio::di
