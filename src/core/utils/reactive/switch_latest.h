#pragma once

#include "core/utils/reactive/stream.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace talvio {

namespace detail {

// The bookkeeping of one listener's run of switchLatest.
class SwitchRun final : public Cancellable {
 public:
  SwitchRun(std::function<void(std::exception_ptr)> onError, std::function<void()> onDone);

  void setSource(Subscription source);
  bool isFinished() const noexcept { return finished_; }
  bool isCurrent(std::uint64_t generation) const noexcept { return !finished_ && generation == generation_; }

  // A source value arrived: the next inner stream is not done.
  std::uint64_t beginInner();
  // Keeps `inner` when it is still current and only then cancels the previous one.
  void adoptInner(std::uint64_t generation, Subscription inner);
  // `select` threw: the error is passed on and there is no inner stream.
  void selectFailed(std::uint64_t generation, std::exception_ptr error);
  void innerError(std::uint64_t generation, std::exception_ptr error);
  void innerDone(std::uint64_t generation);
  void sourceError(std::exception_ptr error);
  void sourceDone();

  void cancel() override;

 private:
  void closeIfBothDone();
  void report(const std::exception_ptr& error);

  std::function<void(std::exception_ptr)> onError_;
  std::function<void()> onDone_;
  Subscription source_;
  Subscription inner_;
  std::uint64_t generation_ = 0;
  bool sourceDone_ = false;
  bool innerDone_ = true;  // no inner stream yet
  bool finished_ = false;
};

}  // namespace detail

class TalvioStreams {
 public:
  TalvioStreams() = delete;

  // Follows the inner stream selected for the latest source value. Each
  // listener gets its own run: a new source value subscribes to its inner
  // stream and only then cancels the previous one, whose values stop at once.
  // Errors of the source and of the current inner stream are passed on; the
  // result ends when the source and the current inner stream have both ended.
  template <typename S, typename Select>
  static auto switchLatest(Stream<S> source, Select select)
      -> Stream<typename std::decay_t<std::invoke_result_t<Select&, const S&>>::value_type> {
    using T = typename std::decay_t<std::invoke_result_t<Select&, const S&>>::value_type;
    auto selectFn = std::make_shared<Select>(std::move(select));
    return Stream<T>([source = std::move(source), selectFn](Listener<T> out) {
      auto run = std::make_shared<detail::SwitchRun>(std::move(out.onError), std::move(out.onDone));
      std::weak_ptr<detail::SwitchRun> weak = run;
      auto onData = std::make_shared<const std::function<void(const T&)>>(std::move(out.onData));
      run->setSource(source.listen(
          [weak, selectFn, onData](const S& value) {
            auto self = weak.lock();
            if (!self || self->isFinished()) return;
            const std::uint64_t generation = self->beginInner();
            Subscription inner;
            try {
              inner = (*selectFn)(value).listen(
                  [weak, generation, onData](const T& item) {
                    auto current = weak.lock();
                    if (current && current->isCurrent(generation)) (*onData)(item);
                  },
                  [weak, generation](std::exception_ptr error) {
                    if (auto current = weak.lock()) current->innerError(generation, std::move(error));
                  },
                  [weak, generation] {
                    if (auto current = weak.lock()) current->innerDone(generation);
                  });
            } catch (...) {
              self->selectFailed(generation, std::current_exception());
              return;
            }
            self->adoptInner(generation, std::move(inner));
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock()) self->sourceError(std::move(error));
          },
          [weak] {
            if (auto self = weak.lock()) self->sourceDone();
          }));
      return Subscription(std::shared_ptr<detail::Cancellable>(std::move(run)));
    });
  }
};

}  // namespace talvio
