// Throughput of the reactive layer: broadcast deliveries, operator chains,
// ValueStream updates with duplicates, and switchLatest re-subscriptions.
#include "core/utils/reactive/stream_controller.h"
#include "core/utils/reactive/switch_latest.h"
#include "core/utils/reactive/value_stream.h"

#include <chrono>
#include <cstdio>
#include <vector>

using namespace talvio;

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double secondsFor(F&& body) {
  // The steady clock cannot jump when the system time is adjusted, and body runs exactly once
  // between the two readings.
  const auto start = Clock::now();
  body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each listener adds every value it receives to one shared sum, which gives the deliveries a
// visible result. The sum needs 64 bits: one listener and 10 million events add up to about 5e13.
void broadcast(int listeners, int events) {
  StreamController<int> controller;
  long long sum = 0;
  std::vector<Subscription> subscriptions;
  for (int i = 0; i < listeners; ++i) {
    subscriptions.push_back(controller.stream().listen([&sum](int v) { sum += v; }));
  }
  const double seconds = secondsFor([&] {
    for (int i = 0; i < events; ++i) controller.add(i);
  });
  // Converting before the multiplication keeps the product out of int range limits.
  const double deliveries = double(events) * listeners;
  std::printf("broadcast to %4d listeners: %8.1f M deliveries/s (%d events, checksum %lld)\n", listeners,
              deliveries / seconds / 1e6, events, sum % 1000);
}

// Odd numbers stop at the filter and even ones are halved, so 0, 2, 4 become 0, 1, 2. No value
// repeats, which means distinct pays for its comparison without having a duplicate to drop. The
// rate counts events added, not those that reach the listener.
void operatorChain(int events) {
  StreamController<int> controller;
  long long sum = 0;
  auto sub = controller.stream()
                 .where([](int v) { return v % 2 == 0; })
                 .map([](int v) { return v / 2; })
                 .distinct()
                 .listen([&sum](int v) { sum += v; });
  const double seconds = secondsFor([&] {
    for (int i = 0; i < events; ++i) controller.add(i);
  });
  std::printf("where+map+distinct, 1 listener: %8.1f M events/s (checksum %lld)\n", events / seconds / 1e6, sum % 1000);
}

void valueStream(int watchers, int sets, int distinctEvery) {
  ValueStream<int> value(0);
  long long seen = 0;
  std::vector<Subscription> subscriptions;
  for (int i = 0; i < watchers; ++i) {
    subscriptions.push_back(value.watch().listen([&seen](int) { ++seen; }));
  }
  // Anything delivered while subscribing is left out, so the count covers the timed sets alone.
  seen = 0;
  int changes = 0;
  const double seconds = secondsFor([&] {
    // Integer division makes runs of equal values: with distinctEvery 10, i = 0 to 9 set 0 and i =
    // 10 to 19 set 1. The first run equals the initial value 0.
    for (int i = 0; i < sets; ++i) changes += value.set(i / distinctEvery) ? 1 : 0;
  });
  std::printf(
      "ValueStream set, %3d watchers, 1 in %4d distinct: %8.1f M sets/s"
      " (%d changes, %lld deliveries)\n",
      watchers, distinctEvery, sets / seconds / 1e6, changes, seen);
}

void switching(int switches) {
  StreamController<int> source;
  StreamController<int> inner;
  long long sum = 0;
  auto sub = TalvioStreams::switchLatest(source.stream(), [&inner](int) {
               return inner.stream();
             }).listen([&sum](int v) { sum += v; });
  const double seconds = secondsFor([&] {
    for (int i = 0; i < switches; ++i) {
      // The source value only triggers the switch, and each switch returns to the same inner
      // controller. The inner value comes second so that it meets the subscription just made; the
      // pair counts as one operation.
      source.add(i);
      inner.add(i);
    }
  });
  std::printf("switchLatest switch + inner value: %8.2f M/s (checksum %lld)\n", switches / seconds / 1e6, sum % 1000);
}

}  // namespace

int main() {
  // Events shrink as listeners grow, so each run aims at 10 million deliveries in total and the
  // rates compare directly.
  for (int listeners : {1, 10, 100, 1000}) broadcast(listeners, 10'000'000 / listeners);
  operatorChain(5'000'000);
  valueStream(10, 5'000'000, 1);
  valueStream(10, 5'000'000, 10);
  valueStream(10, 5'000'000, 1000);
  switching(1'000'000);
  return 0;
}
