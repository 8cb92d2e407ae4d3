/*
 * Forwards the operations of a build's Ref to the container core once the build is known to be
 * alive. Copies of a Ref share one RefState, so they all expire together. Operations that need the
 * core go through live(), while onDispose(), mounted() and providerName() test the state
 * themselves and so also work after disposal.
 */
#include "core/di/ref.h"

#include "core/di/container_core.h"

#include <stdexcept>
#include <string>

namespace talvio {

namespace {

// Throws std::logic_error for a dead build, a kind that defaultRetryRule() does not retry. The
// name falls back to "a provider" when the state or its definition is null, so building the
// message cannot dereference either.
di::RefState& live(const std::shared_ptr<di::RefState>& state, const char* operation) {
  if (!state || !state->alive || !state->core || !state->element) {
    const std::string name = state && state->id.def ? state->id.toString().toStdString() : std::string("a provider");
    throw std::logic_error("Ref::" + std::string(operation) + " used after the build of " + name + " was disposed");
  }
  state->core->checkThread();
  return *state;
}

}  // namespace

std::shared_ptr<const void> Ref::watchErased(const di::ProviderId& id, const di::Selection& selection) const {
  auto& state = live(state_, "watch");
  return state.core->watch(*state.element, id, selection);
}

std::shared_ptr<const void> Ref::readErased(const di::ProviderId& id, const di::Selection& selection) const {
  auto& state = live(state_, "read");
  return state.core->read(state.element, id, selection);
}

void Ref::listenErased(const di::ProviderId& id, const di::Selection& selection, di::ChangeFn onChange,
                       di::ErrorFn onError, bool fireImmediately) const {
  auto& state = live(state_, "listen");
  // The listener id is dropped because the caller gets no handle; the listening ends with the
  // build.
  state.core->listen(state.element, id, selection, std::move(onChange), std::move(onError), fireImmediately);
}

void Ref::onDispose(std::function<void()> callback) const {
  if (!callback) return;
  // A default-constructed Ref has no state and counts as disposed, so its callback runs here too.
  if (!state_ || !state_->alive || !state_->element) {
    // Cleanup registered by a build that is already gone: nothing will run it later.
    callback();
    return;
  }
  state_->core->checkThread();
  state_->element->disposeCallbacks.push_back(std::move(callback));
}

void Ref::invalidateErased(const di::InvalidationTarget& target) const {
  auto& state = live(state_, "invalidate");
  state.core->invalidate(target);
}

void Ref::invalidateSelf() const {
  auto& state = live(state_, "invalidateSelf");
  state.core->invalidateSelf(*state.element);
}

void Ref::keepAlive() const {
  auto& state = live(state_, "keepAlive");
  state.core->keepAlive(*state.element);
}

bool Ref::mounted() const { return state_ && state_->alive && state_->element; }

QString Ref::providerName() const { return state_ && state_->id.def ? state_->id.toString() : QString(); }

}  // namespace talvio
