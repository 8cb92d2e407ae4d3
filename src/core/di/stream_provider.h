#pragma once

#include "core/di/async_value.h"
#include "core/di/family.h"
#include "core/di/provider.h"
#include "core/di/provider_base.h"
#include "core/di/ref.h"
#include "core/utils/reactive/stream.h"

#include <functional>
#include <memory>
#include <utility>

namespace talvio {

// A provider that listens to the stream its build returns; its value is an
// AsyncValue<T> holding the latest event: loading until the first one, data
// for each value, an error (keeping the data before) for each error, which the
// retry rule may answer by building again and so listening afresh. The stream
// is cancelled when the build is disposed; its end changes nothing.
template <typename T>
class StreamProvider : public di::ProviderHandle<StreamProvider<T>> {
  using Handle = di::ProviderHandle<StreamProvider<T>>;
  using Handle::id_;

 public:
  using Value = AsyncValue<T>;
  using BuildFn = std::function<Stream<T>(Ref&)>;
  using Handle::name;

  StreamProvider(QString name, BuildFn build, ProviderOptions options = {})
      : Handle(di::makeProviderId(makeDef(std::move(name), std::move(options), std::move(build)))) {}
  explicit StreamProvider(di::ProviderId id) : Handle(std::move(id)) {}
  // The next settled event as a task (see FutureProvider::future).
  di::FutureListenable<T> future() const { return di::FutureListenable<T>(id_); }

  Override overrideWith(BuildFn build) const {
    return di::overrideBuild(id_, makeDef(name(), {}, std::move(build))->build);
  }

  static AsyncValue<T> view(const std::shared_ptr<const void>& value) { return di::asyncView<T>(value); }
  static AsyncValue<T> convert(const std::shared_ptr<const void>& value) { return view(value); }

  template <typename F>
  static std::shared_ptr<const di::ProviderDef> makeDef(QString name, ProviderOptions options, F build) {
    auto def = di::newDef(std::move(name), std::move(options), true, di::equalsFor<T>());
    def->build = [build = std::move(build)](di::BuildScope& scope) {
      Stream<T> stream = build(scope.ref());
      const di::AsyncSink sink = scope.asyncSink();
      auto subscription = std::make_shared<Subscription>(
          stream.listen([sink](const T& value) { sink.data(std::make_shared<const T>(value)); },
                        [sink](std::exception_ptr error) { sink.error(std::move(error)); }));
      scope.ref().onDispose([subscription] { subscription->cancel(); });
    };
    return def;
  }
};

// Stream providers keyed by an argument.
template <typename Arg, typename T>
using StreamFamily = di::FamilyOf<Arg, StreamProvider<T>, std::function<Stream<T>(Ref&, const Arg&)>>;

}  // namespace talvio
