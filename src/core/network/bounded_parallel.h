#pragma once

#include <QCoroTask>

#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

namespace talvio {

// How many actions boundedParallel keeps in flight.
inline constexpr std::size_t kBoundedParallelLimit = 4;

namespace detail {

// Runs `runOne` for indices 0..count-1, in order, with at most `limit` running at
// once. Fails, after every started run has ended, with the first error thrown.
QCoro::Task<> runBounded(std::size_t count, std::function<QCoro::Task<>(std::size_t)> runOne, std::size_t limit);

template <typename T>
struct TaskValue;
template <typename T>
struct TaskValue<QCoro::Task<T>> {
  using type = T;
};

template <typename R>
QCoro::Task<> storeInto(QCoro::Task<R> task, std::optional<R>& slot) {
  slot.emplace(co_await std::move(task));
}

}  // namespace detail

// Runs `action` (item -> QCoro::Task<R>) on every item, starting them in input
// order with at most four in flight, and returns the results in input order.
// An action that throws ends its worker; once the rest have finished, the
// call rethrows the first error.
template <std::ranges::input_range Items, typename Action>
auto boundedParallel(Items items, Action action) -> QCoro::Task<std::vector<
    typename detail::TaskValue<std::invoke_result_t<Action&, std::ranges::range_reference_t<Items>>>::type>> {
  using Item = std::ranges::range_value_t<Items>;
  using R = typename detail::TaskValue<std::invoke_result_t<Action&, Item&>>::type;

  std::vector<Item> snapshot(std::ranges::begin(items), std::ranges::end(items));
  std::vector<std::optional<R>> slots(snapshot.size());
  co_await detail::runBounded(
      snapshot.size(), [&](std::size_t index) { return detail::storeInto<R>(action(snapshot[index]), slots[index]); },
      kBoundedParallelLimit);

  std::vector<R> results;
  results.reserve(slots.size());
  for (auto& slot : slots) results.push_back(std::move(*slot));
  co_return results;
}

}  // namespace talvio
