#pragma once

#include "core/utils/reactive/subscription.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace talvio {

// The three callbacks of one listener. Errors do not end a stream; onDone does.
template <typename T>
struct Listener {
  std::function<void(const T&)> onData;
  std::function<void(std::exception_ptr)> onError;
  std::function<void()> onDone;
};

// A single-threaded, cold stream: each listen() starts its own run of the
// wrapped listen function, which may deliver synchronously (even before
// listen() returns). Broadcasting is the job of StreamController.
//
// Rules for listen functions: after the returned subscription is cancelled no
// callback may run, and a listener may cancel from inside its own callback, so
// a callback must stay alive until its call returns.
template <typename T>
class Stream {
 public:
  using value_type = T;
  using ListenFunction = std::function<Subscription(Listener<T>)>;

  // A stream that ends at once.
  Stream() = default;
  explicit Stream(ListenFunction listen)
      : listen_(listen ? std::make_shared<const ListenFunction>(std::move(listen)) : nullptr) {}

  Subscription listen(std::function<void(const T&)> onData, std::function<void(std::exception_ptr)> onError = {},
                      std::function<void()> onDone = {}) const {
    return listen(Listener<T>{std::move(onData), std::move(onError), std::move(onDone)});
  }

  Subscription listen(Listener<T> listener) const {
    // Every stage may then call all three callbacks without checking.
    if (!listener.onData) listener.onData = [](const T&) {};
    if (!listener.onError) listener.onError = [](std::exception_ptr) {};
    if (!listener.onDone) listener.onDone = [] {};
    if (!listen_) {
      listener.onDone();
      return {};
    }
    return (*listen_)(std::move(listener));
  }

  // Values passed through `f`; an exception thrown by `f` becomes an error of the stream.
  template <typename F>
  auto map(F f) const -> Stream<std::decay_t<std::invoke_result_t<F&, const T&>>> {
    using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
    auto fn = std::make_shared<F>(std::move(f));
    return Stream<U>([source = *this, fn](Listener<U> out) {
      auto onError = out.onError;
      return source.listen(
          [fn, onData = std::move(out.onData), onError](const T& value) {
            std::optional<U> mapped;
            try {
              mapped.emplace((*fn)(value));
            } catch (...) {
              onError(std::current_exception());
              return;
            }
            onData(*mapped);
          },
          std::move(out.onError), std::move(out.onDone));
    });
  }

  // Only the values for which `predicate` is true.
  template <typename P>
  Stream<T> where(P predicate) const {
    auto fn = std::make_shared<P>(std::move(predicate));
    return Stream<T>([source = *this, fn](Listener<T> out) {
      auto onError = out.onError;
      return source.listen(
          [fn, onData = std::move(out.onData), onError](const T& value) {
            bool keep = false;
            try {
              keep = (*fn)(value);
            } catch (...) {
              onError(std::current_exception());
              return;
            }
            if (keep) onData(value);
          },
          std::move(out.onError), std::move(out.onDone));
    });
  }

  // Drops a value equal (operator==) to the one delivered just before it, per listener.
  Stream<T> distinct() const {
    return Stream<T>([source = *this](Listener<T> out) {
      auto last = std::make_shared<std::optional<T>>();
      return source.listen(
          [last, onData = std::move(out.onData)](const T& value) {
            if (*last && **last == value) return;
            last->emplace(value);
            onData(value);
          },
          std::move(out.onError), std::move(out.onDone));
    });
  }

  static Stream<T> empty() { return Stream<T>(); }

  // Delivers `values` in order during listen(), then ends.
  static Stream<T> of(std::vector<T> values) {
    auto shared = std::make_shared<const std::vector<T>>(std::move(values));
    return Stream<T>([shared](Listener<T> out) {
      for (const T& value : *shared) out.onData(value);
      out.onDone();
      return Subscription();
    });
  }

  // Reports `error` during listen(), then ends.
  static Stream<T> failure(std::exception_ptr error) {
    return Stream<T>([error](Listener<T> out) {
      out.onError(error);
      out.onDone();
      return Subscription();
    });
  }

  // A stream that never delivers anything and never ends.
  static Stream<T> never() {
    return Stream<T>([](Listener<T>) { return Subscription(); });
  }

 private:
  std::shared_ptr<const ListenFunction> listen_;
};

}  // namespace talvio
