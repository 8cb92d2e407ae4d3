#pragma once

#include "core/di/async_value.h"
#include "core/di/provider_base.h"
#include "core/di/ref.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace talvio {

namespace di {

// Runs one asynchronous build to its end and hands the outcome to `sink`.
// Nothing escapes: an exception thrown by `start` or by the task becomes the
// build's error. `start` and the Ref copy live in this frame until the task ends.
template <typename T, typename Start>
QCoro::Task<> deliverAsync(Start start, Ref ref, AsyncSink sink) {
  try {
    T value = co_await start(ref);
    sink.data(std::make_shared<const T>(std::move(value)));
  } catch (...) {
    sink.error(std::current_exception());
  }
}

// A copy of the provider's definition with another way to build.
Override overrideBuild(const ProviderId& id, std::function<void(BuildScope&)> build,
                       std::function<std::shared_ptr<NotifierBase>()> createNotifier = {});

// A listenable reporting `f` of a provider's value, changed only when f's result changes.
template <typename Base, typename R>
class Selected {
 public:
  using Value = R;

  template <typename F>
  Selected(ProviderId id, F f) : id_(std::move(id)) {
    auto fn = std::make_shared<const F>(std::move(f));
    selection_.select = [fn](const Exposed& exposed) -> std::shared_ptr<const void> {
      return std::make_shared<const R>((*fn)(Base::view(exposed.value)));
    };
    selection_.equals = equalsFor<R>();
  }

  const ProviderId& providerId() const { return id_; }
  const Selection& selection() const { return selection_; }
  static R convert(const std::shared_ptr<const void>& value) { return *static_cast<const R*>(value.get()); }

 private:
  ProviderId id_;
  Selection selection_;
};

// The data of an asynchronous provider's current load, or its error.
template <typename T>
QCoro::Task<T> awaitLoad(std::weak_ptr<Element> element) {
  AsyncState state = co_await AsyncSettled(element);
  while (state.loading) state = co_await AsyncSettled(element);  // a new load began meanwhile
  if (state.error) std::rethrow_exception(state.error);
  co_return *static_cast<const T*>(state.data.get());
}

// A listenable of an asynchronous provider's current load as a task; it
// changes only when a new load starts, not when one finishes.
template <typename T>
class FutureListenable {
 public:
  using Value = QCoro::Task<T>;

  explicit FutureListenable(ProviderId id) : id_(std::move(id)) {}

  const ProviderId& providerId() const { return id_; }
  Selection selection() const {
    Selection selection;
    selection.select = [](const Exposed& exposed) -> std::shared_ptr<const void> {
      return std::make_shared<const Ticket>(Ticket{exposed.generation, exposed.element});
    };
    selection.equals = [](const void* a, const void* b) {
      return static_cast<const Ticket*>(a)->generation == static_cast<const Ticket*>(b)->generation;
    };
    return selection;
  }
  static QCoro::Task<T> convert(const std::shared_ptr<const void>& value) {
    return awaitLoad<T>(static_cast<const Ticket*>(value.get())->element);
  }

 private:
  struct Ticket {
    std::uint64_t generation;
    std::weak_ptr<Element> element;
  };
  ProviderId id_;
};

template <typename Base, typename F>
auto makeSelected(const ProviderId& id, F f) {
  using R = std::decay_t<std::invoke_result_t<F&, decltype(Base::view(std::shared_ptr<const void>()))>>;
  return Selected<Base, R>(id, std::move(f));
}

// What every kind of provider shares: its identity, name and text form, and select.
template <typename Derived>
class ProviderHandle {
 public:
  explicit ProviderHandle(ProviderId id) : id_(std::move(id)) {}

  const ProviderId& providerId() const { return id_; }
  Selection selection() const { return {}; }
  const QString& name() const { return id_.def->name; }
  QString toString() const { return id_.toString(); }

  // A listenable of f(value) that reports only changes of f's result.
  template <typename F>
  auto select(F f) const {
    return makeSelected<Derived>(id_, std::move(f));
  }

 protected:
  ProviderId id_;
};

// A definition with the fields every kind of provider fills alike; the caller adds the build.
inline std::shared_ptr<ProviderDef> newDef(QString name, ProviderOptions options, bool async, EqualsFn equals) {
  auto def = std::make_shared<ProviderDef>();
  def->name = std::move(name);
  def->options = std::move(options);
  def->async = async;
  def->equals = equals;
  return def;
}

// The exposed value of an asynchronous provider.
template <typename T>
AsyncValue<T> asyncView(const std::shared_ptr<const void>& value) {
  return AsyncValue<T>(*static_cast<const AsyncState*>(value.get()));
}

}  // namespace di

// A named, lazily built entry of the container holding a plain value:
//   inline const Provider<std::shared_ptr<ApiClient>> apiClientProvider{
//       "apiClientProvider", [](Ref& ref) { return std::make_shared<ApiClient>(...); }};
// Values are compared with operator== to decide whether watchers and listeners
// hear of a change; for a type without one every rebuild counts as a change.
// Reads return copies: hold large values as std::shared_ptr or an implicitly
// shared Qt container.
template <typename T>
class Provider : public di::ProviderHandle<Provider<T>> {
  using Handle = di::ProviderHandle<Provider<T>>;
  using Handle::id_;

 public:
  using Value = T;
  using BuildFn = std::function<T(Ref&)>;
  using Handle::name;

  Provider(QString name, BuildFn build, ProviderOptions options = {})
      : Handle(di::makeProviderId(makeDef(std::move(name), std::move(options), std::move(build)))) {}
  explicit Provider(di::ProviderId id) : Handle(std::move(id)) {}

  Override overrideWithValue(T value) const {
    auto shared = std::make_shared<const T>(std::move(value));
    return di::overrideBuild(id_, [shared](di::BuildScope& scope) { scope.setValue(shared); });
  }
  Override overrideWith(BuildFn build) const {
    return di::overrideBuild(id_, makeDef(name(), {}, std::move(build))->build);
  }

  static const T& view(const std::shared_ptr<const void>& value) { return *static_cast<const T*>(value.get()); }
  static T convert(const std::shared_ptr<const void>& value) { return view(value); }

  template <typename F>
  static std::shared_ptr<const di::ProviderDef> makeDef(QString name, ProviderOptions options, F build) {
    auto def = di::newDef(std::move(name), std::move(options), false, di::equalsFor<T>());
    def->build = [build = std::move(build)](di::BuildScope& scope) {
      scope.setValue(std::make_shared<const T>(build(scope.ref())));
    };
    return def;
  }
};

// A provider whose build is a coroutine; its value is an AsyncValue<T>. The
// task's exception becomes the value's error, and the retry rule decides when
// it is built again.
template <typename T>
class FutureProvider : public di::ProviderHandle<FutureProvider<T>> {
  using Handle = di::ProviderHandle<FutureProvider<T>>;
  using Handle::id_;

 public:
  using Value = AsyncValue<T>;
  using BuildFn = std::function<QCoro::Task<T>(Ref&)>;
  using Handle::name;

  FutureProvider(QString name, BuildFn build, ProviderOptions options = {})
      : Handle(di::makeProviderId(makeDef(std::move(name), std::move(options), std::move(build)))) {}
  explicit FutureProvider(di::ProviderId id) : Handle(std::move(id)) {}

  // The current load as a task, for other asynchronous builds:
  //   const Config config = co_await ref.watch(configProvider.future());
  // Watching it rebuilds the watcher when a new load starts.
  di::FutureListenable<T> future() const { return di::FutureListenable<T>(id_); }

  // Data at once, without a build.
  Override overrideWithValue(T value) const {
    auto shared = std::make_shared<const T>(std::move(value));
    return di::overrideBuild(id_, [shared](di::BuildScope& scope) { scope.asyncSink().data(shared); });
  }
  Override overrideWith(BuildFn build) const {
    return di::overrideBuild(id_, makeDef(name(), {}, std::move(build))->build);
  }

  static AsyncValue<T> view(const std::shared_ptr<const void>& value) { return di::asyncView<T>(value); }
  static AsyncValue<T> convert(const std::shared_ptr<const void>& value) { return view(value); }

  template <typename F>
  static std::shared_ptr<const di::ProviderDef> makeDef(QString name, ProviderOptions options, F build) {
    auto def = di::newDef(std::move(name), std::move(options), true, di::equalsFor<T>());
    def->build = [build = std::make_shared<const F>(std::move(build))](di::BuildScope& scope) {
      di::deliverAsync<T>([build](Ref& ref) { return (*build)(ref); }, scope.ref(), scope.asyncSink());
    };
    return def;
  }
};

}  // namespace talvio
