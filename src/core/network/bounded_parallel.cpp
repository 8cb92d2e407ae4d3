#include "core/network/bounded_parallel.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace talvio::detail {

namespace {

struct SharedRun {
  std::size_t count = 0;
  std::size_t next = 0;
  std::function<QCoro::Task<>(std::size_t)> runOne;
  std::exception_ptr firstError;
};

QCoro::Task<> worker(std::shared_ptr<SharedRun> run) {
  try {
    // Index taken and advanced with no await in between: no item runs twice.
    while (run->next < run->count) {
      const std::size_t index = run->next++;
      co_await run->runOne(index);
    }
  } catch (...) {
    if (!run->firstError) run->firstError = std::current_exception();
  }
}

}  // namespace

QCoro::Task<> runBounded(std::size_t count, std::function<QCoro::Task<>(std::size_t)> runOne, std::size_t limit) {
  auto run = std::make_shared<SharedRun>();
  run->count = count;
  run->runOne = std::move(runOne);

  // Tasks start eagerly, so all workers are running before the first await.
  std::vector<QCoro::Task<>> workers;
  const std::size_t started = std::min(limit, count);
  workers.reserve(started);
  for (std::size_t i = 0; i < started; ++i) workers.push_back(worker(run));
  for (auto& task : workers) co_await std::move(task);

  if (run->firstError) std::rethrow_exception(run->firstError);
}

}  // namespace talvio::detail
