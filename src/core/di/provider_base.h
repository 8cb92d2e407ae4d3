#pragma once

// The untyped description of providers that the container works on. The typed
// wrappers (provider.h, family.h, notifier.h) only translate to and from it.
// Namespace talvio::di holds the machinery; application code needs none of it.

#include "core/di/retry.h"
#include "core/di/value_ops.h"

#include <QString>

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace talvio {

class Ref;

// How a provider is kept: auto-disposed providers go once nothing listens to
// them or watches them; the others stay until invalidated or the container
// goes. A provider without a retry rule uses the container's default.
struct ProviderOptions {
  bool autoDispose = false;
  RetryRule retry = {};
};

namespace di {

class Element;
class NotifierBase;
class BuildScope;

// Equality, hash and text form of a family argument type.
struct ArgOps {
  bool (*equals)(const void*, const void*);
  QString (*text)(const void*);
};

// What a provider is: its options and how one build runs.
struct ProviderDef {
  QString name;
  ProviderOptions options;
  // The exposed value is an AsyncState instead of a plain value.
  bool async = false;
  // Compares plain values, or the data of async values.
  EqualsFn equals = nullptr;
  std::function<void(BuildScope&)> build;
  // Notifier providers: makes the notifier that lives as long as the provider's element.
  std::function<std::shared_ptr<NotifierBase>()> createNotifier;
};

// Identity of a provider: the declared object, or a family and an argument.
struct ProviderKey {
  const void* owner = nullptr;
  std::shared_ptr<const void> arg;
  const ArgOps* argOps = nullptr;
  std::size_t hash = 0;

  friend bool operator==(const ProviderKey& a, const ProviderKey& b) {
    if (a.owner != b.owner || a.hash != b.hash) return false;
    if (a.arg == b.arg) return true;
    if (!a.arg || !b.arg || a.argOps != b.argOps) return false;
    return a.argOps->equals(a.arg.get(), b.arg.get());
  }
};

struct ProviderKeyHash {
  std::size_t operator()(const ProviderKey& key) const noexcept { return key.hash; }
};

struct ProviderId {
  ProviderKey key;
  std::shared_ptr<const ProviderDef> def;

  // "name", or "name(argument)" for a member of a family.
  QString toString() const;
};

// A provider declared on its own (not through a family).
ProviderId makeProviderId(std::shared_ptr<const ProviderDef> def);

// What a listenable can see of a provider's current state.
struct Exposed {
  std::shared_ptr<const void> value;  // a T, State or AsyncState; null after a failed build
  std::shared_ptr<NotifierBase> notifier;
  std::uint64_t generation = 0;  // counts the builds started
  std::weak_ptr<Element> element;
};

// Which part of a provider a listenable reports, and when it counts as changed.
struct Selection {
  // Null: the provider's value itself, compared as the provider compares it.
  std::function<std::shared_ptr<const void>(const Exposed&)> select;
  EqualsFn equals = nullptr;
  // False for listenables that stay usable after a failed build (a notifier).
  bool rethrowsBuildError = true;
};

// Listener callbacks over selected values; `previous` is null when there is none.
using ChangeFn =
    std::function<void(const std::shared_ptr<const void>* previous, const std::shared_ptr<const void>& next)>;
using ErrorFn = std::function<void(std::exception_ptr)>;

// Delivers the results of one asynchronous build (or the events of a stream).
// Results of a build that has been superseded or disposed are dropped.
class AsyncSink {
 public:
  AsyncSink() = default;
  AsyncSink(std::weak_ptr<Element> element, std::uint64_t generation)
      : element_(std::move(element)), generation_(generation) {}

  void data(std::shared_ptr<const void> value) const;
  void error(std::exception_ptr error) const;
  // Still the element's current build.
  bool isCurrent() const;

 private:
  std::weak_ptr<Element> element_;
  std::uint64_t generation_ = 0;
};

struct AsyncState;

// Awaits the end of an asynchronous provider's current load; gives its state.
// Throws std::runtime_error when the provider is disposed before that.
class AsyncSettled {
 public:
  explicit AsyncSettled(std::weak_ptr<Element> element) : element_(std::move(element)) {}
  bool await_ready() const;
  void await_suspend(std::coroutine_handle<> waiter);
  AsyncState await_resume() const;

 private:
  std::weak_ptr<Element> element_;
};

// The running build of one provider, as the typed build functions see it.
class BuildScope {
 public:
  BuildScope(Element& element, Ref& ref) : element_(element), ref_(ref) {}
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;

  Ref& ref() { return ref_; }
  const std::shared_ptr<NotifierBase>& notifier() const;
  // The value of a synchronous build.
  void setValue(std::shared_ptr<const void> value);
  AsyncSink asyncSink() const;

 private:
  Element& element_;
  Ref& ref_;
};

}  // namespace di

// A replacement for a provider's build, given to the container when it is created.
class Override {
 public:
  using FamilyDefFactory =
      std::function<std::shared_ptr<const di::ProviderDef>(const std::shared_ptr<const void>& arg)>;

  // One provider (or one member of a family).
  Override(di::ProviderKey key, std::shared_ptr<const di::ProviderDef> def)
      : key_(std::move(key)), def_(std::move(def)) {}
  // Every member of a family.
  Override(const void* family, FamilyDefFactory factory) : family_(family), factory_(std::move(factory)) {}

  const di::ProviderKey& key() const { return key_; }
  const std::shared_ptr<const di::ProviderDef>& def() const { return def_; }
  const void* family() const { return family_; }
  const FamilyDefFactory& factory() const { return factory_; }

 private:
  di::ProviderKey key_;
  std::shared_ptr<const di::ProviderDef> def_;
  const void* family_ = nullptr;
  FamilyDefFactory factory_;
};

}  // namespace talvio
