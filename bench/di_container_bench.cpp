// Times the provider container on a graph of 1000 providers: 10 layers of 100,
// each provider watching three of the layer below, over one notifier at the root.
#include "core/di/di.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace talvio;
using Clock = std::chrono::steady_clock;

namespace {

// Reading one node of the top layer leads down through the others, so depth is kLayers and each
// step down fans out to three inputs.
constexpr int kLayers = 10;
constexpr int kWidth = 100;

class Root : public Notifier<int> {
 public:
  int build(Ref&) override { return 1; }
  // The way in from outside the notifier for the setState round in main.
  void set(int value) { setState(value); }
};

// The compute lambdas capture this and look up root and their inputs through it when they run, so
// a Graph has to stay at the address where it was built for as long as a container may still
// compute its nodes.
struct Graph {
  NotifierProvider<Root> root{"root"};
  std::vector<Provider<int>> nodes;  // layer-major

  Graph() {
    nodes.reserve(kLayers * kWidth);
    for (int layer = 0; layer < kLayers; ++layer) {
      for (int i = 0; i < kWidth; ++i) {
        // Layer 0 adds its index to the root's value. Above it, the offsets 0, 37 and 74 wrap
        // around the width: node 80 of layer 1 watches 80, 17 and 54, which with root at 1 gives
        // 81 + 18 + 55 = 154. Taking each input modulo 1000 keeps a sum at 2997 or less, so ten
        // layers can't overflow an int.
        nodes.emplace_back(QStringLiteral("node%1_%2").arg(layer).arg(i), [this, layer, i](Ref& ref) {
          if (layer == 0) return ref.watch(root) + i;
          int sum = 0;
          for (int k = 0; k < 3; ++k) sum += ref.watch(node(layer - 1, (i + k * 37) % kWidth)) % 1000;
          return sum;
        });
      }
    }
  }
  const Provider<int>& node(int layer, int i) const { return nodes[layer * kWidth + i]; }
};

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Turns milliseconds into microseconds per operation: 50 ms over 1000 operations prints 50 us. The
// caller decides what counts as an operation, and operations must not be zero.
void report(const char* what, double totalMs, int operations) {
  std::printf("%-52s %10.3f ms total %10.3f us/op (%d ops)\n", what, totalMs, totalMs * 1000.0 / operations,
              operations);
}

void finishTurn() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Graph graph;
  const int total = kLayers * kWidth;

  {
    ProviderContainer container;
    auto start = Clock::now();
    // Nodes are stored layer by layer, so the inputs of each one have been read before it and no
    // read has to recurse through the whole graph.
    for (const auto& node : graph.nodes) container.read(node);
    report("build 1000 providers (first read)", millisSince(start), total);

    constexpr int rounds = 200;
    start = Clock::now();
    long long sum = 0;
    for (int r = 0; r < rounds; ++r) {
      for (const auto& node : graph.nodes) sum += container.read(node);
    }
    report("read a built provider", millisSince(start), rounds * total);

    start = Clock::now();
    constexpr int invalidations = 50;
    for (int r = 0; r < invalidations; ++r) {
      container.invalidate(graph.root);
      // The top layer is enough to reach all nodes: with k = 0 each node watches the one at its
      // own index below, so the 100 reads cover every index in every layer.
      for (int i = 0; i < kWidth; ++i) sum += container.read(graph.node(kLayers - 1, i));
    }
    // One operation here is a whole round of invalidating and re-reading, not a single provider.
    report("invalidate root, re-read top layer (1000 rebuilds)", millisSince(start), invalidations);
    // Printing the sum gives the reads a visible result, so the compiler can't drop them.
    std::printf("(checksum %lld)\n", sum);
  }

  {
    ProviderContainer container;
    // Declared after the container, so the subscriptions are destroyed first.
    std::vector<ProviderSubscription> subscriptions;
    int heard = 0;
    for (int i = 0; i < kWidth; ++i) {
      subscriptions.push_back(container.listen(graph.node(kLayers - 1, i), [&](int) { ++heard; }));
    }
    auto notifier = container.read(graph.root.notifier());
    constexpr int changes = 50;
    auto start = Clock::now();
    // The root builds as 1 and the rounds set 2 to 51, so each call brings a value different from
    // the last.
    for (int r = 0; r < changes; ++r) notifier->set(r + 2);
    report("setState at root, 1000 listened rebuilds", millisSince(start), changes);
    std::printf("(listener calls %d)\n", heard);
  }

  {
    const Family<int, int> member{"member", [](Ref&, const int& id) { return id * 2; }, {.autoDispose = true}};
    ProviderContainer container;
    constexpr int members = 1000;
    auto start = Clock::now();
    {
      std::vector<ProviderSubscription> subscriptions;
      for (int i = 0; i < members; ++i) subscriptions.push_back(container.listen(member(i), [](int) {}));
      for (int i = 0; i < members; ++i) container.read(member(i));
    }
    // The subscriptions went with the block above. Running the event loop's pending work before
    // the report puts clean-up that was posted to it inside the measured time.
    finishTurn();
    report("family: listen, read, close and dispose a member", millisSince(start), members);
  }
  return 0;
}
