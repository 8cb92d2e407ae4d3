#pragma once

#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/di/provider_base.h"
#include "core/di/ref.h"

#include <QCoroTask>

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

namespace talvio {

namespace di {

// The untyped part of every notifier: its link to the provider's element. A
// notifier lives as long as that element; builds run again on the same object.
class NotifierBase {
 public:
  virtual ~NotifierBase() = default;
  NotifierBase(const NotifierBase&) = delete;
  NotifierBase& operator=(const NotifierBase&) = delete;

  // False once the provider has been disposed for good; setting state then does nothing.
  bool mounted() const;

 protected:
  NotifierBase() = default;

  // The Ref of the current build.
  Ref& ref() { return ref_; }
  const Ref& ref() const { return ref_; }

  // The provider's value; rethrows the error of a failed build. After disposal:
  // the last value the provider held.
  std::shared_ptr<const void> currentValue() const;
  // Replaces the value; watchers and listeners hear of it when it differs.
  void updateValue(std::shared_ptr<const void> value);

 private:
  friend class ContainerCore;
  Ref ref_;
  std::weak_ptr<Element> element_;
  std::shared_ptr<const void> detachedValue_;
};

// A listenable of a provider's notifier object.
template <typename N>
class NotifierListenable {
 public:
  using Value = std::shared_ptr<N>;

  explicit NotifierListenable(ProviderId id) : id_(std::move(id)) {}

  const ProviderId& providerId() const { return id_; }
  Selection selection() const {
    Selection selection;
    selection.select = [](const Exposed& exposed) -> std::shared_ptr<const void> { return exposed.notifier; };
    selection.equals = [](const void* a, const void* b) { return a == b; };
    selection.rethrowsBuildError = false;
    return selection;
  }
  static std::shared_ptr<N> convert(const std::shared_ptr<const void>& value) {
    auto* base = static_cast<NotifierBase*>(const_cast<void*>(value.get()));
    return std::shared_ptr<N>(std::const_pointer_cast<void>(value), static_cast<N*>(base));
  }

 private:
  ProviderId id_;
};

}  // namespace di

// State owned by a class with methods that change it:
//   class Counter : public Notifier<int> {
//    public:
//     int build(Ref&) override { return 0; }
//     void increment() { setState(state() + 1); }
//   };
//   inline const NotifierProvider<Counter> counterProvider{"counterProvider"};
// Watchers of the provider see the state; container.read(counterProvider.notifier())
// gives the Counter. The notifier is made once per element and kept across
// rebuilds; build() runs again when a watched provider changes.
template <typename S>
class Notifier : public di::NotifierBase {
 public:
  using State = S;

  virtual S build(Ref& ref) = 0;

  // The current state; rethrows the error of a failed build.
  S state() const { return *static_cast<const S*>(currentValue().get()); }
  // Replaces the state; notifies only when it differs (operator==, else always).
  // Not allowed inside build(), which returns the state instead.
  void setState(S state) { updateValue(std::make_shared<const S>(std::move(state))); }
};

// A notifier whose build is a coroutine; the provider's value is AsyncValue<S>.
template <typename S>
class AsyncNotifier : public di::NotifierBase {
 public:
  using State = S;

  virtual QCoro::Task<S> build(Ref& ref) = 0;

  AsyncValue<S> state() const { return AsyncValue<S>(*static_cast<const di::AsyncState*>(currentValue().get())); }
  void setState(AsyncValue<S> value) { updateValue(std::make_shared<const di::AsyncState>(value.state())); }
  void setData(S value) { setState(AsyncValue<S>::data(std::move(value))); }
  // An error, keeping the data loaded before.
  void setError(std::exception_ptr error) { setState(state().withError(std::move(error))); }
  // Loading, keeping the data and error there were.
  void setLoading() { setState(state().asLoading()); }
};

namespace di {

template <typename N>
concept SyncNotifier = std::derived_from<N, Notifier<typename N::State>>;
template <typename N>
concept AsyncNotifierType = std::derived_from<N, AsyncNotifier<typename N::State>>;

}  // namespace di

// The provider of a Notifier or AsyncNotifier subclass N. Its value is N's
// state (AsyncValue<State> for an AsyncNotifier); notifier() gives N itself.
template <typename N>
requires di::SyncNotifier<N> || di::AsyncNotifierType<N>
class NotifierProvider : public di::ProviderHandle<NotifierProvider<N>> {
  using Handle = di::ProviderHandle<NotifierProvider<N>>;
  using Handle::id_;

 public:
  using State = typename N::State;
  using Handle::name;
  static constexpr bool isAsync = di::AsyncNotifierType<N>;
  using Value = std::conditional_t<isAsync, AsyncValue<State>, State>;
  using Factory = std::function<std::shared_ptr<N>()>;

  explicit NotifierProvider(QString name, ProviderOptions options = {}) requires std::default_initializable<N>
      : NotifierProvider(
            std::move(name), [] { return std::make_shared<N>(); }, std::move(options)) {}
  NotifierProvider(QString name, Factory create, ProviderOptions options = {})
      : Handle(di::makeProviderId(makeDef(std::move(name), std::move(options), std::move(create)))) {}
  explicit NotifierProvider(di::ProviderId id) : Handle(std::move(id)) {}

  // The notifier object, for calling its methods.
  di::NotifierListenable<N> notifier() const { return di::NotifierListenable<N>(id_); }

  // For an AsyncNotifier: the current load as a task (see FutureProvider::future).
  di::FutureListenable<State> future() const requires isAsync { return di::FutureListenable<State>(id_); }

  // Another notifier (a subclass of N, or N set up differently).
  Override overrideWith(Factory create) const {
    auto def = makeDef(name(), {}, std::move(create));
    return di::overrideBuild(id_, def->build, def->createNotifier);
  }

  static decltype(auto) view(const std::shared_ptr<const void>& value) {
    if constexpr (isAsync) {
      return di::asyncView<State>(value);
    } else {
      return *static_cast<const State*>(value.get());
    }
  }
  static Value convert(const std::shared_ptr<const void>& value) { return view(value); }

  template <typename F>
  static std::shared_ptr<const di::ProviderDef> makeDef(QString name, ProviderOptions options, F create) {
    auto def = di::newDef(std::move(name), std::move(options), isAsync, di::equalsFor<State>());
    def->createNotifier = [create = std::move(create)]() -> std::shared_ptr<di::NotifierBase> { return create(); };
    def->build = [](di::BuildScope& scope) {
      auto notifier = std::static_pointer_cast<N>(scope.notifier());
      if constexpr (isAsync) {
        di::deliverAsync<State>([notifier](Ref& ref) { return notifier->build(ref); }, scope.ref(), scope.asyncSink());
      } else {
        scope.setValue(std::make_shared<const State>(notifier->build(scope.ref())));
      }
    };
    return def;
  }
};

// Spelled out for readers: the same class serves both kinds.
template <typename N>
using AsyncNotifierProvider = NotifierProvider<N>;

}  // namespace talvio
