/*
 * Makes the identities and overrides of providers and carries build results into their elements. A
 * synchronous build stores its value directly, while an asynchronous one reports through a sink
 * tied to one generation, and coroutines wait for that load to settle. Sinks and awaiters hold the
 * element weakly and lock it on each use.
 */
#include "core/di/provider_base.h"

#include "core/di/async_value.h"
#include "core/di/container_core.h"
#include "core/di/family.h"
#include "core/di/provider.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <stdexcept>

namespace talvio::di {

QString ProviderId::toString() const {
  if (!key.arg || !key.argOps) return def->name;
  return def->name + QLatin1Char('(') + key.argOps->text(key.arg.get()) + QLatin1Char(')');
}

ProviderId makeProviderId(std::shared_ptr<const ProviderDef> def) {
  ProviderKey key;
  // The definition's address is the identity, so two providers with the same name stay distinct.
  key.owner = def.get();
  key.hash = std::hash<const void*>{}(def.get());
  return ProviderId{std::move(key), std::move(def)};
}

ProviderKey memberKey(const FamilyCore* family, std::shared_ptr<const void> arg, const ArgOps* ops,
                      std::size_t argHash) {
  ProviderKey key;
  key.owner = family;
  key.arg = std::move(arg);
  key.argOps = ops;
  // Equal arguments in separate allocations hash alike within a family; ProviderKey's operator==
  // then compares them through ops.
  key.hash = hashCombine(std::hash<const void*>{}(family), argHash);
  return key;
}

Override overrideBuild(const ProviderId& id, std::function<void(BuildScope&)> build,
                       std::function<std::shared_ptr<NotifierBase>()> createNotifier) {
  // Copying keeps the name, options and equality of the original, whatever the replacement
  // definition carried.
  auto def = std::make_shared<ProviderDef>(*id.def);
  def->build = std::move(build);
  if (createNotifier) def->createNotifier = std::move(createNotifier);
  return Override(id.key, std::move(def));
}

const std::shared_ptr<NotifierBase>& BuildScope::notifier() const { return element_.notifier; }

void BuildScope::setValue(std::shared_ptr<const void> value) { element_.value = std::move(value); }

// The generation is fixed here: a sink made at generation 3 is no longer current once the element
// reaches 4.
AsyncSink BuildScope::asyncSink() const { return AsyncSink(element_.weak_from_this(), element_.generation); }

namespace {

// Results that arrive on another thread are handed to the container's thread.
bool postIfForeign(const std::shared_ptr<Element>& element, std::function<void()> deliver) {
  if (element->core.onOwnerThread()) return false;
  if (auto* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, std::move(deliver), Qt::QueuedConnection);
  }
  return true;
}

}  // namespace

void AsyncSink::data(std::shared_ptr<const void> value) const {
  auto element = element_.lock();
  if (!element) return;
  // The queued call captures the sink, not the locked element, so waiting in the queue does not
  // prolong the element's life.
  if (postIfForeign(element, [sink = *this, value] { sink.data(value); })) return;
  element->core.deliver(*element, generation_, std::move(value), nullptr);
}

void AsyncSink::error(std::exception_ptr error) const {
  auto element = element_.lock();
  if (!element) return;
  if (postIfForeign(element, [sink = *this, error] { sink.error(error); })) return;
  element->core.deliver(*element, generation_, nullptr, std::move(error));
}

bool AsyncSettled::await_ready() const {
  auto element = element_.lock();
  // Nothing is left to wait for in these cases, so the coroutine goes straight on to
  // await_resume(), which throws.
  if (!element || element->removed || !element->isAsync()) return true;
  if (element->state != BuildState::built) return false;
  return !static_cast<const AsyncState*>(element->value.get())->loading;
}

void AsyncSettled::await_suspend(std::coroutine_handle<> waiter) {
  auto element = element_.lock();
  element->core.addSettleWaiter(*element, waiter);
}

AsyncState AsyncSettled::await_resume() const {
  auto element = element_.lock();
  if (!element || element->removed || !element->isAsync() || !element->value) {
    throw std::runtime_error("The provider was disposed before its load ended");
  }
  return *static_cast<const AsyncState*>(element->value.get());
}

bool AsyncSink::isCurrent() const {
  auto element = element_.lock();
  return element && !element->removed && element->generation == generation_;
}

}  // namespace talvio::di
