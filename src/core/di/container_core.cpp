/*
 * Runs a graph of providers that are built on first use. An Element holds one provider's value,
 * its edges to what it watches, and the edges and listeners that follow it. When a value changes,
 * plain watchers are disposed at once, while rebuilds, listener calls and selection checks wait in
 * queue_. flush() drains that queue when the outermost entry point returns and no build is on the
 * stack. Auto-disposing elements that lose their last user are collected by sweep() in a later
 * event loop call. No locks guard this state: it belongs to the thread that created the container.
 */
#include "core/di/container_core.h"

#include "core/di/async_value.h"
#include "core/di/notifier.h"
#include "core/diagnostics/developer_log.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

namespace talvio::di {

namespace {

const QString kContainerCoreLog = QStringLiteral("talvio.di");

// Runs the work queued by an entry point once the outermost one returns.
class FlushOnExit {
 public:
  explicit FlushOnExit(std::function<void()> flush) : flush_(std::move(flush)) {}
  // This also runs while an exception unwinds. flush() catches what its tasks throw, because an
  // exception leaving a destructor would end the program.
  ~FlushOnExit() { flush_(); }
  FlushOnExit(const FlushOnExit&) = delete;
  FlushOnExit& operator=(const FlushOnExit&) = delete;

 private:
  std::function<void()> flush_;
};

// The cast is unchecked: call this only where isAsync() holds. A null value gives a null pointer.
const AsyncState* asAsync(const std::shared_ptr<const void>& value) {
  return static_cast<const AsyncState*>(value.get());
}

template <typename T>
void eraseValue(std::vector<T>& items, const T& item) {
  items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

}  // namespace

ContainerCore::ContainerCore(std::vector<Override> overrides, RetryRule defaultRetry)
    : defaultRetry_(defaultRetry ? std::move(defaultRetry) : RetryRule(defaultRetryRule)),
      thread_(std::this_thread::get_id()),
      eventContext_(std::make_unique<QObject>()) {
  for (auto& item : overrides) {
    // emplace keeps the first entry and reports false for a second one with the same key, which is
    // how duplicates are found.
    const bool added = item.family() ? familyOverrides_.emplace(item.family(), item.factory()).second
                                     : overrides_.emplace(item.key(), item.def()).second;
    if (!added) {
      const QString name = item.def() ? ProviderId{item.key(), item.def()}.toString() : QStringLiteral("a family");
      throw std::logic_error("Provider overridden twice: " + name.toStdString());
    }
  }
}

ContainerCore::~ContainerCore() {
  // dispose() throws on a foreign thread, and an exception must not leave a destructor, so it ends
  // up in the log.
  try {
    dispose();
  } catch (...) {
    developerLog(kContainerCoreLog, LogLevel::severe, QStringLiteral("disposing the container failed"),
                 std::current_exception());
  }
}

void ContainerCore::checkThread() const {
  if (std::this_thread::get_id() != thread_) {
    throw std::logic_error("A provider container is used only on the thread that created it");
  }
}

bool ContainerCore::onOwnerThread() const { return std::this_thread::get_id() == thread_; }

Element* ContainerCore::find(const ProviderKey& key) const {
  auto it = elements_.find(key);
  return it == elements_.end() ? nullptr : it->second.get();
}

// Finds or creates the element without building it. The definition is chosen here and kept for the
// element's life: an override of the exact key first, then, for a key with an argument, the
// factory of its family's override, else the provider's own. While the container is being
// disposed, existing elements are still found; only creating one throws.
Element& ContainerCore::elementFor(const ProviderId& id) {
  if (Element* existing = find(id.key)) return *existing;
  if (disposing_ || disposed_) {
    throw std::logic_error("The provider container is disposed; cannot create " + id.toString().toStdString());
  }
  if (runningDisposeCallbacks_ > 0) {
    throw std::logic_error("Cannot create " + id.toString().toStdString() + " from a disposal callback");
  }
  std::shared_ptr<const ProviderDef> def = id.def;
  if (auto it = overrides_.find(id.key); it != overrides_.end()) {
    def = it->second;
  } else if (id.key.arg) {
    if (auto family = familyOverrides_.find(id.key.owner); family != familyOverrides_.end()) {
      def = family->second(id.key.arg);
    }
  }
  auto element = std::make_shared<Element>(*this, ProviderId{id.key, std::move(def)});
  Element& result = *element;
  elements_.emplace(id.key, std::move(element));
  return result;
}

// ---- Entry points ----

std::shared_ptr<const void> ContainerCore::read(Element* caller, const ProviderId& id, const Selection& selection) {
  checkThread();
  (void)caller;
  Element& element = elementFor(id);
  // Locals go in reverse order: the flush runs first and the element is released after it, so
  // queued work may remove the element while this call still refers to it.
  auto keep = element.shared_from_this();
  FlushOnExit flushLater([this] { flush(); });
  ensureBuilt(element);
  // A read leaves no edge and no listener behind, so an auto-disposing element built just for it
  // becomes a candidate for the sweep.
  maybeScheduleDispose(element);
  return selectFrom(element, selection);
}

// Returns the selected value and records an edge from caller to target. Through a plain edge any
// change of the target disposes the caller's build; through a selecting edge checkEdge() first
// compares the selection.
std::shared_ptr<const void> ContainerCore::watch(Element& caller, const ProviderId& id, const Selection& selection) {
  checkThread();
  Element& target = elementFor(id);
  auto keep = target.shared_from_this();
  FlushOnExit flushLater([this] { flush(); });
  if (&target == &caller) throwCycle(target);
  ensureBuilt(target);
  // After an await the caller is no longer on the build stack, so a cycle
  // would go unnoticed there: look for a path back to the caller instead.
  if (caller.state != BuildState::building && dependsOn(target, caller)) {
    throw std::logic_error("Dependency cycle between providers: " + caller.name().toStdString() + " -> " +
                           target.name().toStdString() + " -> ... -> " + caller.name().toStdString());
  }
  std::shared_ptr<const void> selected;
  std::exception_ptr failure;
  // The failure is held back until the edge exists. Otherwise a caller that fails because of its
  // target would not be rebuilt when the target recovers.
  try {
    selected = selectFrom(target, selection);
  } catch (...) {
    failure = std::current_exception();
  }
  // One plain edge per target is enough, since any change invalidates the caller. A selecting
  // watch gets an edge of its own each time, with its own last selection.
  const bool plain = !selection.select;
  const bool known =
      plain && std::any_of(caller.dependencies.begin(), caller.dependencies.end(),
                           [&](const auto& edge) { return edge->target == &target && !edge->selection.select; });
  if (!known) {
    auto edge = std::make_shared<Edge>();
    edge->watcher = &caller;
    edge->target = &target;
    edge->selection = selection;
    // If the select threw, this stays null, and checkEdge() then takes the next check as a change.
    if (!plain) edge->last = selected;
    caller.dependencies.push_back(edge);
    // The position lets disposeBuild() take the edge out of the target's list without a search.
    edge->position = target.watchers.insert(target.watchers.end(), edge);
  }
  if (failure) {
    // Records that the target's build error is being passed on. If the caller's build fails with
    // this same error object, onBuildFailed() leaves the retry to the target. An async target
    // keeps its error inside its value and does not come here that way.
    if (target.error == failure) caller.dependencyError = failure;
    std::rethrow_exception(failure);
  }
  return selected;
}

// Builds the target and registers a listener whose baseline is the current selection, so that
// onChange later runs only for a difference from it. With fireImmediately the baseline itself is
// delivered too.
std::uint64_t ContainerCore::listen(Element* owner, const ProviderId& id, const Selection& selection, ChangeFn onChange,
                                    ErrorFn onError, bool fireImmediately) {
  checkThread();
  Element& target = elementFor(id);
  auto keep = target.shared_from_this();
  FlushOnExit flushLater([this] { flush(); });
  ensureBuilt(target);

  auto listener = std::make_shared<Listener>();
  listener->id = ++nextListenerId_;
  listener->target = &target;
  listener->owner = owner;
  listener->selection = selection;
  listener->onChange = std::move(onChange);
  listener->onError = std::move(onError);
  // A failing selection is stored as the baseline instead of leaving listen(). deliverTo() then
  // reports the same error object only on a first call.
  try {
    listener->last = selectFrom(target, selection);
    listener->hasLast = true;
  } catch (...) {
    listener->lastError = std::current_exception();
  }
  target.listeners.push_back(listener);
  listenersById_.emplace(listener->id, listener);
  // Listeners opened by a provider end with its build: disposeBuild() removes the ids listed here.
  if (owner) owner->ownListeners.push_back(listener->id);

  if (fireImmediately) {
    if (buildStack_.empty()) {
      deliverTo(*listener, target, true);
    } else {
      // Inside a build: call back once the build is over.
      enqueue(Task{Task::Kind::fire, {}, listener, {}});
    }
  }
  return listener->id;
}

void ContainerCore::removeListener(std::uint64_t id) {
  auto it = listenersById_.find(id);
  // An unknown or already removed id is ignored, so a listener may be closed twice.
  if (it == listenersById_.end()) return;
  auto listener = it->second;
  listenersById_.erase(it);
  // A notify task may be walking a copy of the listener list; the cleared flag makes deliverTo()
  // skip this one.
  listener->active = false;
  Element& target = *listener->target;
  eraseValue(target.listeners, listener);
  maybeScheduleDispose(target);
}

bool ContainerCore::isListenerActive(std::uint64_t id) const { return listenersById_.count(id) != 0; }

void ContainerCore::invalidate(const InvalidationTarget& target) {
  checkThread();
  FlushOnExit flushLater([this] { flush(); });
  std::vector<Element*> roots;
  // Only elements that exist are invalidated, as there is nothing to rebuild for a provider nobody
  // has used. For a family, these are the members created so far.
  if (target.provider) {
    if (Element* element = find(target.provider->key)) roots.push_back(element);
  } else {
    for (auto& [key, element] : elements_) {
      if (key.owner == target.family && key.arg) roots.push_back(element.get());
    }
  }
  if (!roots.empty()) invalidateElements(roots, Reason::invalidated);
}

void ContainerCore::invalidateSelf(Element& element) {
  checkThread();
  FlushOnExit flushLater([this] { flush(); });
  invalidateElements({&element}, Reason::invalidated);
}

void ContainerCore::keepAlive(Element& element) {
  checkThread();
  element.keepAlive = true;
}

bool ContainerCore::exists(const ProviderId& id) const {
  const Element* element = find(id.key);
  return element && element->state != BuildState::unbuilt;
}

void ContainerCore::dispose() {
  // A second call, or one made from a cleanup callback during disposal, returns at once.
  if (disposed_ || disposing_) return;
  checkThread();
  disposing_ = true;
  // Dependents first, so that a service's cleanup can still use what it depends on.
  std::vector<std::shared_ptr<Element>> order;
  std::unordered_set<Element*> seen;
  std::function<void(Element&)> visit = [&](Element& element) {
    if (!seen.insert(&element).second) return;
    // With A watched by B and B watched by C, the order becomes C, B, A, whichever of them the map
    // yields first.
    for (const auto& edge : element.watchers) visit(*edge->watcher);
    order.push_back(element.shared_from_this());
  };
  for (auto& [key, element] : elements_) visit(*element);
  for (auto& element : order) removeElement(*element);
  for (auto& [id, listener] : listenersById_) listener->active = false;
  listenersById_.clear();
  queue_.clear();
  disposeCandidates_.clear();
  elements_.clear();
  disposed_ = true;
  // Waiters resume last, when disposed_ is set and the maps are empty. removeElement() put them
  // aside because the queue takes no tasks during disposal.
  for (auto waiter : std::exchange(disposalWaiters_, {})) waiter.resume();
}

// ---- Notifiers and async results ----

std::shared_ptr<const void> ContainerCore::notifierValue(Element& element) {
  checkThread();
  // An async notifier may read its state inside build(), because a loading state is stored before
  // build() is called. A plain one has only a null value at that point.
  if (element.state == BuildState::building && !element.isAsync()) {
    throw std::logic_error(element.name().toStdString() + ": the state is not available while build() runs");
  }
  if (element.state == BuildState::unbuilt) {
    FlushOnExit flushLater([this] { flush(); });
    ensureBuilt(element);
  }
  if (element.error) std::rethrow_exception(element.error);
  return element.value;
}

void ContainerCore::setNotifierValue(Element& element, std::shared_ptr<const void> value) {
  checkThread();
  // A disposed build's notifier may still finish some work; its state is gone.
  if (element.removed || element.state == BuildState::unbuilt) return;
  if (element.state == BuildState::building) {
    throw std::logic_error(element.name().toStdString() +
                           ": setState() inside build(); return the state from build() instead");
  }
  // While the element holds an error even an equal value is a change, because it replaces the
  // error.
  if (!element.error && valuesEqual(element, element.value, value)) return;
  FlushOnExit flushLater([this] { flush(); });
  element.value = std::move(value);
  element.error = nullptr;
  // A value set by hand settles the element. A retry still pending would rebuild it and throw this
  // value away.
  element.retryTimer.reset();
  element.retryCount = 0;
  wakeSettleWaiters(element);
  valueChanged(element);
}

// Takes the outcome of an async build. Both build() and disposeBuild() raise the generation, so
// results of a replaced build no longer match: work started in generation 3 that ends after an
// invalidation (4) and a rebuild (5) is dropped.
void ContainerCore::deliver(Element& element, std::uint64_t generation, std::shared_ptr<const void> data,
                            std::exception_ptr error) {
  checkThread();
  if (element.removed || element.generation != generation || !element.isAsync()) return;
  if (element.state == BuildState::building) {
    // The outcome arrived while build() was still running; build() applies it through
    // applyPending() once it has finished.
    element.pending = Element::Pending{std::move(data), std::move(error)};
    return;
  }
  if (element.state != BuildState::built) return;
  FlushOnExit flushLater([this] { flush(); });
  const AsyncState* current = asAsync(element.value);
  AsyncState next;
  next.loading = false;
  // A failure keeps the data loaded before. A success drops an earlier error, since `next` starts
  // without one.
  if (error) {
    next.data = current ? current->data : nullptr;
    next.error = error;
  } else {
    next.data = std::move(data);
  }
  auto old = element.value;
  element.value = std::make_shared<const AsyncState>(std::move(next));
  if (error) {
    onBuildFailed(element, error);
  } else {
    element.retryTimer.reset();
    element.retryCount = 0;
  }
  wakeSettleWaiters(element);
  // After loading, the flag alone makes the two states differ. A further result whose data
  // compares equal reaches no watcher or listener.
  if (!valuesEqual(element, old, element.value)) valueChanged(element);
}

// ---- Building ----

void ContainerCore::ensureBuilt(Element& element) {
  switch (element.state) {
    case BuildState::built:
      return;
    case BuildState::building:
      // Asking for an element that is still building means the build stack has come back to it.
      throwCycle(element);
    case BuildState::unbuilt:
      if (disposing_ || disposed_) {
        throw std::logic_error("The provider container is disposed; cannot build " + element.name().toStdString());
      }
      if (runningDisposeCallbacks_ > 0) {
        // It would be wired to providers that are being torn down right now.
        throw std::logic_error("Cannot build " + element.name().toStdString() + " from a disposal callback");
      }
      build(element);
      return;
  }
}

// Lists the build stack from the element onwards, then the element again: with A, B, C on the
// stack and a request for B the text reads B -> C -> B. An element that is not on the stack is
// named once.
void ContainerCore::throwCycle(Element& element) const {
  QStringList names;
  auto it = std::find(buildStack_.begin(), buildStack_.end(), &element);
  for (; it != buildStack_.end(); ++it) names << (*it)->name();
  names << element.name();
  throw std::logic_error("Dependency cycle between providers: " + names.join(QStringLiteral(" -> ")).toStdString());
}

// Follows dependency edges with a stack of its own rather than by recursion; `seen` keeps a
// dependency shared by several providers from being walked again.
bool ContainerCore::dependsOn(Element& from, Element& to) const {
  std::vector<Element*> stack{&from};
  std::unordered_set<Element*> seen;
  while (!stack.empty()) {
    Element* current = stack.back();
    stack.pop_back();
    if (current == &to) return true;
    if (!seen.insert(current).second) continue;
    for (const auto& edge : current->dependencies) stack.push_back(edge->target);
  }
  return false;
}

void ContainerCore::build(Element& element) {
  auto keep = element.shared_from_this();
  element.state = BuildState::building;
  buildStack_.push_back(&element);
  // A new generation and a fresh RefState separate this build from earlier ones: their late
  // results and their Refs no longer apply.
  ++element.generation;
  element.refState = std::make_shared<RefState>();
  element.refState->core = this;
  element.refState->element = &element;
  element.refState->id = element.id;
  element.ref = std::make_shared<Ref>(element.refState);
  element.dependencyError = nullptr;
  // A build does not inherit keepAlive from the one before; it has to ask again.
  element.keepAlive = false;
  element.pending.reset();
  element.error = nullptr;
  const bool retrying = std::exchange(element.nextBuildIsRetry, false);
  if (element.isAsync()) {
    AsyncState loading;
    if (const AsyncState* previous = asAsync(element.value)) {
      loading.data = previous->data;
      loading.error = previous->error;
    }
    loading.loading = true;
    loading.retrying = retrying;
    element.value = std::make_shared<const AsyncState>(std::move(loading));
  } else {
    element.value = nullptr;
  }

  std::exception_ptr failure;
  try {
    // The notifier is created once and reused by later builds of this element, so its fields
    // outlive a rebuild. Only its ref_ is replaced, as the Ref of the previous build is dead.
    if (element.def().createNotifier && !element.notifier) {
      element.notifier = element.def().createNotifier();
      if (!element.notifier) throw std::logic_error(element.name().toStdString() + ": the notifier factory gave null");
      element.notifier->element_ = element.weak_from_this();
    }
    if (element.notifier) element.notifier->ref_ = *element.ref;
    BuildScope scope(element, *element.ref);
    element.def().build(scope);
  } catch (...) {
    failure = std::current_exception();
  }
  buildStack_.pop_back();
  // A failed build counts as built too. Its error is the result that later reads get, and only an
  // invalidation or a retry runs the build again.
  element.state = BuildState::built;

  if (failure) {
    if (element.isAsync()) {
      const AsyncState* current = asAsync(element.value);
      element.value =
          std::make_shared<const AsyncState>(AsyncState{current ? current->data : nullptr, failure, false, false});
    } else {
      element.value = nullptr;
      element.error = failure;
    }
    onBuildFailed(element, failure);
  } else if (!element.isAsync()) {
    // An async build that returned without throwing has merely started, so its count is reset when
    // its data arrives.
    element.retryCount = 0;
  }
  applyPending(element);
  wakeSettleWaiters(element);

  // Plain watchers need no task here: invalidateElements() disposes them together with the element
  // they watch.
  const bool selectingWatchers = std::any_of(element.watchers.begin(), element.watchers.end(),
                                             [](const auto& edge) { return bool(edge->selection.select); });
  if (!element.listeners.empty() || selectingWatchers) {
    enqueue(Task{Task::Kind::notify, element.weak_from_this(), {}, {}});
  }
}

// Gives the same state as deliver() but announces nothing, because build() queues the notification
// itself.
void ContainerCore::applyPending(Element& element) {
  if (!element.pending) return;
  Element::Pending pending = std::move(*element.pending);
  element.pending.reset();
  const AsyncState* current = asAsync(element.value);
  if (pending.error) {
    element.value =
        std::make_shared<const AsyncState>(AsyncState{current ? current->data : nullptr, pending.error, false, false});
    onBuildFailed(element, pending.error);
  } else {
    element.value = std::make_shared<const AsyncState>(AsyncState{std::move(pending.data), nullptr, false, false});
    element.retryTimer.reset();
    element.retryCount = 0;
  }
}

void ContainerCore::onBuildFailed(Element& element, std::exception_ptr error) {
  // The error came unchanged from a watched provider. That provider's own recovery rebuilds this
  // element through the edge, so a second timer would only repeat the work.
  if (element.dependencyError && element.dependencyError == error) return;
  if (element.retryTimer) return;
  // The provider's own rule takes precedence over the container's default.
  const RetryRule& rule = element.def().options.retry ? element.def().options.retry : defaultRetry_;
  std::optional<std::chrono::milliseconds> delay;
  // A rule that throws leaves `delay` empty, which ends the retries just as a rule that gives up
  // does.
  try {
    delay = rule(element.retryCount, error);
  } catch (...) {
    developerLog(kContainerCoreLog, LogLevel::severe, QStringLiteral("the retry rule of %1 threw").arg(element.name()),
                 std::current_exception());
  }
  if (!delay) return;
  std::weak_ptr<Element> weak = element.weak_from_this();
  const std::uint64_t generation = element.generation;
  // A negative delay counts as 0 ms. The callback carries a weak pointer and the generation, so a
  // timer overtaken by a rebuild or a removal does nothing.
  element.retryTimer = Clock::current().startTimer(std::max(*delay, std::chrono::milliseconds(0)),
                                                   [this, weak, generation] { onRetryTimer(weak, generation); });
}

void ContainerCore::onRetryTimer(const std::weak_ptr<Element>& weak, std::uint64_t generation) {
  auto element = weak.lock();
  if (!element || element->removed || element->generation != generation) return;
  // Destroyed after this callback returns, not from inside it.
  auto firing = std::move(element->retryTimer);
  // Counted before the rebuild: the rule is asked with 0 after the first failure and with 1 after
  // the second.
  ++element->retryCount;
  element->nextBuildIsRetry = true;
  FlushOnExit flushLater([this] { flush(); });
  try {
    // The rebuild follows at once only if something listens or waits, directly or through
    // watchers. Otherwise the element stays unbuilt until its next use, and that build is still
    // marked as a retry.
    invalidateElements({element.get()}, Reason::retry);
  } catch (...) {
    developerLog(kContainerCoreLog, LogLevel::severe, QStringLiteral("retrying %1 failed").arg(element->name()),
                 std::current_exception());
  }
}

// ---- Disposal and invalidation ----

void ContainerCore::disposeBuild(Element& element) {
  // Undoes one build but keeps the element, its listeners and the edges of its watchers. The order
  // matters: first the Ref dies, then the cleanup callbacks run while the dependencies are still
  // attached, and only then do the build's own listeners and edges go.
  element.state = BuildState::unbuilt;
  ++element.generation;
  element.pending.reset();
  element.retryTimer.reset();
  if (element.refState) {
    element.refState->alive = false;
    element.refState->element = nullptr;
  }
  element.refState.reset();
  element.ref.reset();

  // Moved out first, so that the loop does not walk a list that a callback may change.
  auto callbacks = std::move(element.disposeCallbacks);
  element.disposeCallbacks.clear();
  // While this is above zero, creating or building a provider throws. It is a counter because a
  // callback may invalidate another provider, which runs that provider's callbacks inside this
  // loop.
  ++runningDisposeCallbacks_;
  for (const auto& callback : callbacks) runCallback(callback, &element, "an onDispose callback");
  --runningDisposeCallbacks_;

  auto own = std::move(element.ownListeners);
  element.ownListeners.clear();
  for (std::uint64_t id : own) removeListener(id);

  auto dependencies = std::move(element.dependencies);
  element.dependencies.clear();
  for (const auto& edge : dependencies) {
    // Queued checks may still refer to this edge; checkEdge() ignores it from now on.
    edge->attached = false;
    edge->target->watchers.erase(edge->position);
  }
  for (const auto& edge : dependencies) maybeScheduleDispose(*edge->target);

  element.keepAlive = false;
  element.dependencyError = nullptr;
  // An async element keeps its last state, from which the next build takes the data and error to
  // show while loading. A plain value goes with its build.
  if (!element.isAsync()) {
    element.value = nullptr;
    element.error = nullptr;
  }
}

// Takes the element out for good, whereas after disposeBuild() alone it can be built again.
void ContainerCore::removeElement(Element& element) {
  auto keep = element.shared_from_this();
  // Taken before disposeBuild() clears it: a notifier that others still hold keeps this last state
  // as its detached value.
  auto last = element.value;
  disposeBuild(element);
  element.removed = true;
  if (element.notifier) {
    element.notifier->detachedValue_ = std::move(last);
    element.notifier->element_.reset();
    element.notifier->ref_ = Ref();
  }
  for (const auto& listener : element.listeners) {
    listener->active = false;
    listenersById_.erase(listener->id);
  }
  element.listeners.clear();
  element.value = nullptr;
  // They find the element gone and fail.
  for (auto waiter : std::exchange(element.settleWaiters, {})) {
    if (disposing_) {
      disposalWaiters_.push_back(waiter);
    } else {
      enqueue(Task{Task::Kind::resume, {}, {}, {}, waiter});
    }
  }
  // dispose() walks this map's elements and clears it as a whole at the end. The key passed here
  // lies inside the element, which `keep` holds until the function returns.
  if (!disposing_) elements_.erase(element.id.key);
}

// Disposes the roots and what depends on them through plain edges, then queues rebuilds for those
// in use. If B watches A plainly and C watches A through a select, invalidating A disposes B and
// then A, while C only gets a checkEdge task and is rebuilt if its selection differs.
void ContainerCore::invalidateElements(const std::vector<Element*>& roots, Reason reason) {
  std::vector<Element*> order;
  std::unordered_set<Element*> seen;
  std::vector<std::shared_ptr<Edge>> selecting;
  // Watchers before the providers they watch, so cleanup can still use its dependencies.
  std::function<void(Element&)> collect = [&](Element& element) {
    if (!seen.insert(&element).second) return;
    // Thrown while collecting, before anything is disposed, so a refused invalidation leaves the
    // graph as it was.
    if (element.state == BuildState::building) {
      throw std::logic_error(element.name().toStdString() + " cannot be invalidated while it builds");
    }
    for (const auto& edge : element.watchers) {
      if (edge->selection.select) {
        selecting.push_back(edge);
      } else {
        collect(*edge->watcher);
      }
    }
    order.push_back(&element);
  };
  for (Element* root : roots) collect(*root);

  // Whether something listens is decided before the edges go away.
  std::unordered_map<Element*, bool> memo;
  std::vector<std::shared_ptr<Element>> keep;
  std::vector<std::weak_ptr<Element>> rebuild;
  for (Element* element : order) {
    keep.push_back(element->shared_from_this());
    if (isActive(*element, memo)) rebuild.push_back(element->weak_from_this());
  }
  for (Element* element : order) {
    const bool isRetryingRoot =
        reason == Reason::retry && std::find(roots.begin(), roots.end(), element) != roots.end();
    // A root being retried keeps its count and its mark, so that the rule sees how many attempts
    // came before. The other elements start again from 0.
    if (!isRetryingRoot) {
      element->retryCount = 0;
      element->nextBuildIsRetry = false;
    }
    if (element->state != BuildState::unbuilt || element->refState) disposeBuild(*element);
  }
  // Watchers come first in the queue. Building one builds what it watches on the way, and the task
  // of that dependency then finds nothing left to do.
  for (auto& weak : rebuild) enqueue(Task{Task::Kind::rebuild, weak, {}, {}});
  for (auto& edge : selecting) enqueue(Task{Task::Kind::checkEdge, {}, {}, edge});
  for (Element* element : order) maybeScheduleDispose(*element);
}

// An element is active when it, or something that watches it directly or through others, has a
// listener or a settle waiter. Being watched is not enough: a chain nobody listens to is left
// unbuilt until its next use.
bool ContainerCore::isActive(Element& element, std::unordered_map<Element*, bool>& memo) const {
  if (auto it = memo.find(&element); it != memo.end()) return it->second;
  // Entered before the recursion, so that the walk would end even if the edges formed a loop.
  memo[&element] = false;
  bool active = !element.listeners.empty() || !element.settleWaiters.empty();
  for (auto it = element.watchers.begin(); !active && it != element.watchers.end(); ++it) {
    active = isActive(*(*it)->watcher, memo);
  }
  memo[&element] = active;
  return active;
}

// Plain watchers are disposed right here, so a read before the next flush cannot find them built
// on the old value. Listeners and selecting watchers are served by the notify task.
void ContainerCore::valueChanged(Element& element) {
  enqueue(Task{Task::Kind::notify, element.weak_from_this(), {}, {}});
  // Collected into a list of their own, because invalidation removes edges from element.watchers.
  std::vector<Element*> plain;
  for (const auto& edge : element.watchers) {
    if (!edge->selection.select) plain.push_back(edge->watcher);
  }
  if (!plain.empty()) invalidateElements(plain, Reason::dependency);
}

// ---- Values and selections ----

bool ContainerCore::valuesEqual(const Element& element, const std::shared_ptr<const void>& a,
                                const std::shared_ptr<const void>& b) const {
  if (a == b) return true;
  if (!a || !b) return false;
  if (element.isAsync()) return asyncStatesEqual(*asAsync(a), *asAsync(b), element.def().equals);
  // Without an equals function two separate objects count as different, so each new value is a
  // change.
  return element.def().equals && element.def().equals(a.get(), b.get());
}

std::shared_ptr<const void> ContainerCore::selectFrom(Element& element, const Selection& selection) const {
  // A selection that does not rethrow goes on with what is there, which for a failed plain
  // provider is a null value.
  if (element.error && selection.rethrowsBuildError) std::rethrow_exception(element.error);
  if (!selection.select) return element.value;
  return selection.select(Exposed{element.value, element.notifier, element.generation, element.weak_from_this()});
}

bool ContainerCore::selectionsEqual(const Element& element, const Selection& selection,
                                    const std::shared_ptr<const void>& a, const std::shared_ptr<const void>& b) const {
  if (!selection.select) return valuesEqual(element, a, b);
  if (a == b) return true;
  if (!a || !b || !selection.equals) return false;
  return selection.equals(a.get(), b.get());
}

// ---- The queue ----

void ContainerCore::enqueue(Task task) {
  if (disposing_ || disposed_) return;
  queue_.push_back(std::move(task));
}

void ContainerCore::flush() {
  // A nested call returns at once, since the loop already running picks up what was queued
  // meanwhile. During a build the queue waits for the entry point outside it.
  if (flushing_ || !buildStack_.empty() || disposed_) return;
  flushing_ = true;
  while (!queue_.empty()) {
    Task task = std::move(queue_.front());
    queue_.pop_front();
    // A task that fails is logged and the ones behind it still run.
    try {
      process(task);
    } catch (...) {
      developerLog(kContainerCoreLog, LogLevel::severe, QStringLiteral("updating a provider failed"), std::current_exception());
    }
  }
  flushing_ = false;
}

void ContainerCore::process(const Task& task) {
  switch (task.kind) {
    case Task::Kind::rebuild: {
      auto element = task.element.lock();
      // A read, or the build of a watcher ahead in the queue, may have built it already.
      if (element && !element->removed && element->state == BuildState::unbuilt) ensureBuilt(*element);
      return;
    }
    case Task::Kind::notify: {
      auto element = task.element.lock();
      if (!element || element->removed || element->state != BuildState::built) return;
      // Copies, because callbacks may add or remove listeners and watchers. Entries removed
      // meanwhile are marked inactive or detached and are skipped.
      auto listeners = element->listeners;
      for (const auto& listener : listeners) deliverTo(*listener, *element, false);
      auto watchers = element->watchers;
      for (const auto& edge : watchers) {
        if (edge->selection.select) checkEdge(edge);
      }
      return;
    }
    case Task::Kind::fire: {
      auto listener = task.listener.lock();
      if (!listener || !listener->active) return;
      Element& element = *listener->target;
      if (element.state != BuildState::built) return;
      auto keep = element.shared_from_this();
      deliverTo(*listener, element, true);
      return;
    }
    case Task::Kind::checkEdge: {
      if (auto edge = task.edge.lock()) checkEdge(edge);
      return;
    }
    case Task::Kind::resume:
      task.waiter.resume();
      return;
  }
}

// Selects anew and calls the listener only if the outcome differs from what it last had;
// `firstCall` skips that comparison.
void ContainerCore::deliverTo(Listener& listener, Element& element, bool firstCall) {
  if (!listener.active) return;
  std::shared_ptr<const void> selected;
  std::exception_ptr failure;
  try {
    selected = selectFrom(element, listener.selection);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The same error object is reported once, however often the element is notified.
    if (firstCall || listener.lastError != failure) {
      listener.lastError = failure;
      if (listener.onError) runCallback([&] { listener.onError(failure); }, &element, "an error listener");
    }
    return;
  }
  // A value that follows an error is delivered even when it equals the last one, since it ends the
  // error.
  if (!firstCall && listener.hasLast && !listener.lastError &&
      selectionsEqual(element, listener.selection, listener.last, selected)) {
    return;
  }
  // On a first call no previous value is passed, although listen() has already stored the
  // baseline.
  const bool hadPrevious = listener.hasLast && !firstCall;
  std::shared_ptr<const void> previous = std::exchange(listener.last, selected);
  listener.hasLast = true;
  listener.lastError = nullptr;
  auto onChange = listener.onChange;  // the listener may close itself while it runs
  runCallback([&] { onChange(hadPrevious ? &previous : nullptr, selected); }, &element, "a listener");
}

void ContainerCore::checkEdge(const std::shared_ptr<Edge>& edge) {
  // Detached since the task was queued: the watcher's build it belonged to is gone.
  if (!edge->attached) return;
  Element& target = *edge->target;
  Element& watcher = *edge->watcher;
  auto keepTarget = target.shared_from_this();
  auto keepWatcher = watcher.shared_from_this();
  if (target.state != BuildState::built) {
    std::unordered_map<Element*, bool> memo;
    if (!isActive(watcher, memo)) {
      // Nobody would see the comparison; the watcher is built afresh at its next use.
      invalidateElements({&watcher}, Reason::dependency);
      return;
    }
    // The comparison needs a current value. Building the target runs provider code that may detach
    // this edge, hence the second look.
    ensureBuilt(target);
    if (!edge->attached) return;
  }
  // Doubt counts as a change: a build error the selection rethrows, no earlier selection, or a
  // select that throws. The rebuilt watcher then meets the error itself in watch().
  bool changed = true;
  if (!(target.error && edge->selection.rethrowsBuildError) && edge->last) {
    try {
      auto selected = selectFrom(target, edge->selection);
      changed = !selectionsEqual(target, edge->selection, edge->last, selected);
    } catch (...) {
      changed = true;
    }
  }
  // If the selection was 3 and is still 3, the watcher keeps its build. edge->last is not updated
  // here, because a rebuilt watcher makes new edges.
  if (changed) invalidateElements({&watcher}, Reason::dependency);
}

// ---- Automatic disposal ----

void ContainerCore::maybeScheduleDispose(Element& element) {
  if (!element.def().options.autoDispose || element.removed || disposing_ || disposed_) return;
  // Checked again in sweep(), as a listener or watcher may arrive before it runs.
  if (!element.listeners.empty() || !element.watchers.empty() || !element.settleWaiters.empty() || element.keepAlive) {
    return;
  }
  disposeCandidates_.push_back(element.weak_from_this());
  // At the end of this turn of the event loop: a listener that is replaced
  // within the turn finds the state still there.
  scheduleSweep();
}

void ContainerCore::scheduleSweep() {
  if (sweepScheduled_ || disposing_ || disposed_) return;
  sweepScheduled_ = true;
  // With eventContext_ as the receiver, Qt drops the call if the container is destroyed first.
  QTimer::singleShot(0, eventContext_.get(), [this] { sweep(); });
}

void ContainerCore::addSettleWaiter(Element& element, std::coroutine_handle<> waiter) {
  element.settleWaiters.push_back(waiter);
  if (element.state == BuildState::unbuilt) {
    // Invalidated while nothing listened: the waiter is interest enough to build it again.
    enqueue(Task{Task::Kind::rebuild, element.weak_from_this(), {}, {}});
    // The sweep is wanted for the flush it ends with, as no entry point may be running here that
    // would drain the queue.
    scheduleSweep();
  }
}

void ContainerCore::wakeSettleWaiters(Element& element) {
  if (element.settleWaiters.empty() || !element.isAsync() || element.state != BuildState::built) return;
  // Still loading, so the waiters stay. Once the element has settled they resume through the
  // queue, not in the middle of this state change.
  if (asAsync(element.value)->loading) return;
  for (auto waiter : std::exchange(element.settleWaiters, {})) enqueue(Task{Task::Kind::resume, {}, {}, {}, waiter});
  // The waiters may have been the last thing that kept the element.
  maybeScheduleDispose(element);
}

void ContainerCore::sweep() {
  if (disposing_ || disposed_) return;
  FlushOnExit flushLater([this] { flush(); });
  while (!disposeCandidates_.empty()) {
    // Removing an element releases what it watched, which can add new candidates. The outer loop
    // takes those too, so a whole chain of unused providers goes in one sweep.
    auto batch = std::exchange(disposeCandidates_, {});
    for (const auto& weak : batch) {
      auto element = weak.lock();
      if (!element || element->removed || element->state == BuildState::building) continue;
      if (!element->listeners.empty() || !element->watchers.empty() || !element->settleWaiters.empty() ||
          element->keepAlive) {
        continue;
      }
      try {
        removeElement(*element);
      } catch (...) {
        developerLog(kContainerCoreLog, LogLevel::severe, QStringLiteral("disposing %1 failed").arg(element->name()),
                     std::current_exception());
      }
    }
  }
  // Reset only now: candidates added by the loop need no timer of their own, as it runs until none
  // are left.
  sweepScheduled_ = false;
}

// Keeps exceptions of provider code away from the container's own steps. In disposeBuild() one
// that escaped would leave the callback counter raised and the edges attached.
void ContainerCore::runCallback(const std::function<void()>& callback, Element* element, const char* what) {
  try {
    callback();
  } catch (...) {
    developerLog(kContainerCoreLog, LogLevel::severe,
                 QStringLiteral("%1 of %2 threw").arg(QLatin1String(what), element ? element->name() : QString()),
                 std::current_exception());
  }
}

}  // namespace talvio::di
