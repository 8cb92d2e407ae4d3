/*
 * Checks the provider graph: when values are built, cached, compared, disposed and rebuilt.
 * Providers are local objects whose build functions watch one another through Ref, and a container
 * holds the resulting values. Tests change the graph by invalidating a provider, setting a Counter
 * or closing a subscription, then compare build counters, values heard and a Journal of builds and
 * disposals. Build functions capture test locals by reference, so those locals are declared before
 * the container that runs them.
 */
#include "core/di/di.h"
#include "core/di/di_test_support.h"
#include "support/log_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using ::testing::ElementsAre;
using testing::finishEventLoopTurn;
using ::testing::HasSubstr;
using testing::Journal;

// A source that tests can change at will, to drive the providers watching it.
class Counter : public Notifier<int> {
 public:
  int build(Ref&) override { return 0; }
  void set(int value) { setState(value); }
};

// A provider that logs its builds and disposals and yields the build count.
Provider<int> countingProvider(const char* name, Journal& journal, int& builds, ProviderOptions options = {}) {
  // The build function keeps the name pointer and references to the journal and counter, so these
  // must stay valid while the provider can still be built or disposed.
  return Provider<int>(
      name,
      [name, &journal, &builds](Ref& ref) {
        journal.add(std::string("build ") + name);
        // Registered anew in each build, so a disposal entry belongs to the build before it.
        ref.onDispose([name, &journal] { journal.add(std::string("dispose ") + name); });
        // Makes a cached value and a rebuilt one differ: 1 is the first build, 2 the second.
        return ++builds;
      },
      std::move(options));
}

TEST(ProviderContainer, KeepsKeptAliveProvidersAndDisposesAutoDisposeOnesWhenUnused) {
  for (bool autoDispose : {false, true}) {
    SCOPED_TRACE(autoDispose ? "auto-dispose" : "kept alive");
    Journal journal;
    int builds = 0;
    auto provider = countingProvider("p", journal, builds, {.autoDispose = autoDispose});
    ProviderContainer container;
    {
      // Lives only to the end of the inner block, after which nothing uses the provider.
      auto subscription = container.listen(provider, [](int) {});
      EXPECT_EQ(container.read(provider), 1);
    }
    finishEventLoopTurn();
    if (autoDispose) {
      EXPECT_THAT(journal.take(), ElementsAre("build p", "dispose p"));
      // Asked before the next read, since that read builds the provider again.
      EXPECT_FALSE(container.exists(provider));
      EXPECT_EQ(container.read(provider), 2);  // built afresh
    } else {
      EXPECT_THAT(journal.take(), ElementsAre("build p"));
      EXPECT_EQ(container.read(provider), 1);
    }
  }
}

TEST(ProviderContainer, AutoDisposeProviderSurvivesAListenerReplacedWithinTheTurn) {
  Journal journal;
  int builds = 0;
  auto provider = countingProvider("p", journal, builds, {.autoDispose = true});
  ProviderContainer container;
  auto first = container.listen(provider, [](int) {});
  // Leaves the provider unused for a moment, but the new listener arrives before the turn ends, so
  // the first build stays.
  first.close();
  auto second = container.listen(provider, [](int) {});
  finishEventLoopTurn();
  EXPECT_THAT(journal.take(), ElementsAre("build p"));

  // A read alone does not keep it: it goes at the end of the turn.
  second.close();
  // Still 1: the value of the first build is there until the turn is over.
  EXPECT_EQ(container.read(provider), 1);
  finishEventLoopTurn();
  EXPECT_THAT(journal.take(), ElementsAre("dispose p"));
}

// Here top watches mid and mid watches base. Once top is gone nothing uses mid, so both go in the
// same turn, while base stays because it is not auto-dispose.
TEST(ProviderContainer, AutoDisposeChainGoesTogetherButKeptAliveDependencyStays) {
  Journal journal;
  int baseBuilds = 0;
  int midBuilds = 0;
  auto base = countingProvider("base", journal, baseBuilds);
  auto mid = Provider<int>("mid",
                           [&](Ref& ref) {
                             ref.onDispose([&] { journal.add("dispose mid"); });
                             return ref.watch(base) + 100 * ++midBuilds;
                           },
                           {.autoDispose = true});
  auto top = Provider<int>("top",
                           [&](Ref& ref) {
                             ref.onDispose([&] { journal.add("dispose top"); });
                             return ref.watch(mid);
                           },
                           {.autoDispose = true});
  ProviderContainer container;
  {
    auto subscription = container.listen(top, [](int) {});
  }
  finishEventLoopTurn();
  // Only base logs its build. The watcher is disposed before what it watches, so a cleanup can
  // still count on its dependencies.
  EXPECT_THAT(journal.take(), ElementsAre("build base", "dispose top", "dispose mid"));
  EXPECT_TRUE(container.exists(base));
}

// The graph is config, then client, then the two repos idle and shown. Only shown gets a listener.
TEST(ProviderContainer, InvalidationDisposesWatchersFirstAndRebuildsOnlyListenedOnes) {
  Journal journal;
  int configBuilds = 0;
  auto config = countingProvider("config", journal, configBuilds);
  auto client = Provider<int>("client", [&](Ref& ref) {
    journal.add("build client");
    // Two callbacks on one provider, to show that they run in the order they were registered.
    ref.onDispose([&] { journal.add("dispose client #1"); });
    ref.onDispose([&] { journal.add("dispose client #2"); });
    return ref.watch(config) * 10;
  });
  auto makeRepo = [&](const char* name) {
    return Provider<int>(name, [&journal, &client, name](Ref& ref) {
      // Logged before ref.watch(), so the journal shows a watcher's build starting ahead of the
      // builds it pulls in.
      journal.add(std::string("build ") + name);
      ref.onDispose([&journal, name] { journal.add(std::string("dispose ") + name); });
      return ref.watch(client) + 1;
    });
  };
  auto idle = makeRepo("idle");
  auto shown = makeRepo("shown");
  ProviderContainer container;
  // config builds as 1, client makes 10 of it and the repo adds 1.
  EXPECT_EQ(container.read(idle), 11);
  std::vector<std::pair<std::optional<int>, int>> seen;
  auto subscription =
      container.listen(shown, [&](const std::optional<int>& previous, int next) { seen.emplace_back(previous, next); });
  // Drops the entries of the first builds, so the next check sees the invalidation alone.
  journal.take();

  container.invalidate(config);
  // Disposal runs from the watchers down to config. The rebuild starts at shown, which pulls in
  // client and then config.
  EXPECT_THAT(journal.take(), ElementsAre("dispose idle", "dispose shown", "dispose client #1", "dispose client #2",
                                          "dispose config", "build shown", "build client", "build config"));
  // The second build of config yields 2, so client is 20 and shown 21. The listener is called
  // once, with the old value beside the new.
  EXPECT_THAT(seen, ElementsAre(std::pair<std::optional<int>, int>{11, 21}));

  // The unlistened watcher is built at its next use, from the new values.
  EXPECT_EQ(container.read(idle), 21);
  // client and config were already rebuilt for shown, so only idle itself is built here.
  EXPECT_THAT(journal.take(), ElementsAre("build idle"));
}

// bottom reaches source by two paths, left and right, and must not be computed while only one of
// them is up to date.
TEST(ProviderContainer, DiamondDependentIsRebuiltOncePerChange) {
  std::map<std::string, int> builds;
  const NotifierProvider<Counter> source{"source"};
  auto left = Provider<int>("left", [&](Ref& ref) {
    ++builds["left"];
    return ref.watch(source) + 1;
  });
  auto right = Provider<int>("right", [&](Ref& ref) {
    ++builds["right"];
    return ref.watch(source) * 2;
  });
  auto bottom = Provider<int>("bottom", [&](Ref& ref) {
    ++builds["bottom"];
    return ref.watch(left) + ref.watch(right);
  });
  ProviderContainer container;
  std::vector<int> seen;
  auto subscription = container.listen(bottom, [&](int value) { seen.push_back(value); });

  container.read(source.notifier())->set(5);
  // With 5 in source, left is 6 and right is 10. A build of bottom between the two would have
  // reported 6 + 0 first.
  EXPECT_THAT(seen, ElementsAre(16));
  // One build each for the listen and one for the change.
  EXPECT_EQ(builds, (std::map<std::string, int>{{"left", 2}, {"right", 2}, {"bottom", 2}}));
}

TEST(ProviderContainer, FailedBuildIsRethrownToEveryReaderUntilInvalidated) {
  int builds = 0;
  bool failing = true;
  auto flaky = Provider<int>("flaky", [&](Ref&) {
    ++builds;
    if (failing) throw std::runtime_error("no disk");
    return 7;
  });
  auto dependent = Provider<int>("dependent", [&](Ref& ref) { return ref.watch(flaky) + 1; });
  // With retries off, builds counts only what the test itself asks for.
  ProviderContainer container({}, noRetry);
  // The second pass gets the stored exception; the build function does not run again.
  for (int i = 0; i < 2; ++i) {
    try {
      container.read(flaky);
      FAIL() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "no disk");
    }
  }
  // A watched failure passes through ref.watch() and fails the dependent build too, still without
  // a second run of flaky.
  EXPECT_THROW(container.read(dependent), std::runtime_error);
  EXPECT_EQ(builds, 1);

  failing = false;
  container.invalidate(flaky);
  // Invalidating flaky also dropped the error stored for its dependent, so both are built anew: 7
  // + 1.
  EXPECT_EQ(container.read(dependent), 8);
  EXPECT_EQ(builds, 2);
}

TEST(ProviderContainer, ListenerHearsErrorsAndTheRecovery) {
  bool failing = true;
  auto flaky = Provider<int>("flaky", [&](Ref&) {
    if (failing) throw std::runtime_error("offline");
    return 3;
  });
  ProviderContainer container({}, noRetry);
  int errors = 0;
  std::vector<int> values;
  // Asking for an immediate call makes the failed first build reach the error callback during
  // listen().
  auto subscription = container.listen(
      flaky, [&](int value) { values.push_back(value); }, true, [&](std::exception_ptr) { ++errors; });
  EXPECT_EQ(errors, 1);
  failing = false;
  // The provider is listened to, so it is rebuilt at once and the 3 arrives without a read.
  container.invalidate(flaky);
  EXPECT_THAT(values, ElementsAre(3));
}

TEST(ProviderContainer, CycleIsThrownAsLogicErrorNamingTheProviders) {
  // Lets first refer to a provider declared after it. The pointer is set before the first read,
  // when the build function first follows it.
  const Provider<int>* second = nullptr;
  auto first = Provider<int>("firstProvider", [&](Ref& ref) { return ref.watch(*second); });
  auto secondProvider = Provider<int>("secondProvider", [&](Ref& ref) { return ref.watch(first); });
  second = &secondProvider;
  // Stands outside the cycle and only reads into it, with read() in place of watch(); its reader
  // gets the fault as well.
  auto self = Provider<int>("selfProvider", [&](Ref& ref) { return ref.read(*second) + 1; });
  ProviderContainer container;
  try {
    container.read(first);
    FAIL() << "no cycle reported";
  } catch (const std::logic_error& error) {
    // The message gives the path in build order and ends with the provider it started from.
    EXPECT_THAT(error.what(), HasSubstr("firstProvider -> secondProvider -> firstProvider"));
  }
  // The fault is stored like any build error, and not retried.
  EXPECT_THROW(container.read(self), std::logic_error);
}

TEST(ProviderContainer, OverridesReplaceTheBuild) {
  auto config = Provider<QString>("config", [](Ref&) { return QStringLiteral("real"); });
  auto base = Provider<int>("base", [](Ref&) { return 1; });
  auto derived = Provider<int>("derived", [&](Ref& ref) { return ref.watch(base) * 10; });
  // One override gives a fixed value, the other a new build function that can still watch: base
  // stays 1, so derived is 100, not 10.
  ProviderContainer container({config.overrideWithValue(QStringLiteral("fake")),
                               derived.overrideWith([&](Ref& ref) { return ref.watch(base) * 100; })});
  EXPECT_EQ(container.read(config), QStringLiteral("fake"));
  EXPECT_EQ(container.read(derived), 100);
  // Two overrides of one provider are refused by the constructor, before anything is read.
  EXPECT_THROW(ProviderContainer({base.overrideWithValue(1), base.overrideWithValue(2)}), std::logic_error);
}

TEST(ProviderContainer, ListenFiresImmediatelyOnlyWhenAsked) {
  const NotifierProvider<Counter> counter{"counter"};
  ProviderContainer container;
  std::vector<std::pair<std::optional<int>, int>> eager;
  std::vector<std::pair<std::optional<int>, int>> lazy;
  auto a = container.listen(
      counter, [&](const std::optional<int>& p, int n) { eager.emplace_back(p, n); }, true);
  auto b = container.listen(counter, [&](const std::optional<int>& p, int n) { lazy.emplace_back(p, n); });
  container.read(counter.notifier())->set(4);
  using Call = std::pair<std::optional<int>, int>;
  // The immediate call has no previous value to give. The change that follows passes 0 and 4.
  EXPECT_THAT(eager, ElementsAre(Call{std::nullopt, 0}, Call{0, 4}));
  // The previous value is the provider's own, so it is 0 even though this listener had not been
  // called before.
  EXPECT_THAT(lazy, ElementsAre(Call{0, 4}));
}

struct Profile {
  QString name;
  int age = 0;
  bool operator==(const Profile&) const = default;
};

// Replaces the whole profile, so a test can change one field and leave the other equal.
class ProfileNotifier : public Notifier<Profile> {
 public:
  Profile build(Ref&) override { return {QStringLiteral("Ann"), 30}; }
  void update(Profile profile) { setState(std::move(profile)); }
};

TEST(ProviderContainer, SelectReportsOnlyChangesOfTheSelectedPart) {
  const NotifierProvider<ProfileNotifier> profile{"profile"};
  int labelBuilds = 0;
  auto label = Provider<QString>("label", [&](Ref& ref) {
    ++labelBuilds;
    // Depends on the name alone: the label is rebuilt when the selected part differs, not at each
    // new profile.
    return ref.watch(profile.select([](const Profile& p) { return p.name; })).toUpper();
  });
  ProviderContainer container;
  std::vector<QString> names;
  auto byName = container.listen(profile.select([](const Profile& p) { return p.name; }),
                                 [&](const QString& name) { names.push_back(name); });
  auto labels = container.listen(label, [](const QString&) {});
  auto notifier = container.read(profile.notifier());

  // Only the age changes. The profile differs, but the name is equal, so neither the listener nor
  // label reacts.
  notifier->update({QStringLiteral("Ann"), 31});
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(labelBuilds, 1);

  notifier->update({QStringLiteral("Bo"), 31});
  EXPECT_THAT(names, ElementsAre(QStringLiteral("Bo")));
  EXPECT_EQ(labelBuilds, 2);
  EXPECT_EQ(container.read(label), QStringLiteral("BO"));
}

// A dependency through select() can be settled only by building the source and comparing the
// selected part. With a listener that is done at once; without one the watcher is simply built
// again at its next use.
TEST(ProviderContainer, SelectingWatcherThatNobodyListensToIsRebuiltAfterInvalidation) {
  int sourceBuilds = 0;
  // The age counts the builds, so no two profiles are equal while the name stays the same.
  auto source = Provider<Profile>("source", [&](Ref&) { return Profile{QStringLiteral("Ann"), ++sourceBuilds}; });
  int nameBuilds = 0;
  auto name = Provider<QString>("name", [&](Ref& ref) {
    ++nameBuilds;
    return ref.watch(source.select([](const Profile& p) { return p.name; }));
  });
  ProviderContainer container;
  EXPECT_EQ(container.read(name), QStringLiteral("Ann"));
  container.invalidate(source);
  EXPECT_EQ(container.read(name), QStringLiteral("Ann"));
  EXPECT_EQ(nameBuilds, 2);  // nothing listened, so it was not worth comparing

  auto subscription = container.listen(name, [](const QString&) {});
  container.invalidate(source);
  EXPECT_EQ(nameBuilds, 2);  // listened: the source was rebuilt at once and the name compared
  // The first read, the read after the first invalidation and the second invalidation make one
  // build each.
  EXPECT_EQ(sourceBuilds, 3);
}

// Has no operator==, so an unchanged value cannot be recognised as such.
struct NoEquality {
  int value = 0;
};

TEST(ProviderContainer, ValuesNotifyOnlyWhenChangedAndTypesWithoutEqualityAlwaysNotify) {
  const NotifierProvider<Counter> counter{"counter"};
  auto isEven = Provider<bool>("isEven", [&](Ref& ref) { return ref.watch(counter) % 2 == 0; });
  auto boxed = Provider<NoEquality>("boxed", [&](Ref& ref) { return NoEquality{ref.watch(counter) % 2}; });
  ProviderContainer container;
  int evenCalls = 0;
  int boxedCalls = 0;
  auto a = container.listen(isEven, [&](bool) { ++evenCalls; });
  auto b = container.listen(boxed, [&](const NoEquality&) { ++boxedCalls; });
  auto notifier = container.read(counter.notifier());
  // Going from 0 to 2 leaves both results as they were: isEven stays true and is silent, boxed
  // holds 0 again but still notifies.
  notifier->set(2);
  EXPECT_EQ(evenCalls, 0);
  EXPECT_EQ(boxedCalls, 1);
  // Now the parity changes, so both listeners are called.
  notifier->set(3);
  EXPECT_EQ(evenCalls, 1);
  EXPECT_EQ(boxedCalls, 2);
}

TEST(ProviderContainer, RefListenEndsWithTheListeningBuildAndDoesNotRebuildIt) {
  const NotifierProvider<Counter> counter{"counter"};
  std::vector<int> heard;
  int builds = 0;
  auto logger = Provider<int>("logger", [&](Ref& ref) {
    ++builds;
    // Unlike watch(), this makes no dependency that rebuilds logger. The last argument asks for a
    // call at once, which puts the 0 in heard.
    ref.listen(
        counter, [&](const std::optional<int>&, int next) { heard.push_back(next); }, true);
    return 0;
  });
  ProviderContainer container;
  container.read(logger);
  auto notifier = container.read(counter.notifier());
  notifier->set(1);
  EXPECT_THAT(heard, ElementsAre(0, 1));
  EXPECT_EQ(builds, 1);

  container.invalidate(logger);  // nothing listens to it: disposed, not rebuilt
  // counter itself lives on and takes the value, but the listening ended with the build that began
  // it.
  notifier->set(2);
  EXPECT_THAT(heard, ElementsAre(0, 1));
}

TEST(ProviderContainer, DisposeRunsCallbacksDependentsFirstAndEndsTheContainer) {
  Journal journal;
  int builds = 0;
  auto store = countingProvider("store", journal, builds);
  auto repo = Provider<int>("repo", [&](Ref& ref) {
    ref.onDispose([&] { journal.add("dispose repo"); });
    return ref.watch(store);
  });
  // Held by pointer so that dispose() and the destructor can be checked one after the other.
  auto container = std::make_unique<ProviderContainer>();
  container->read(repo);
  journal.take();
  container->dispose();
  // repo watches store, so its callback runs first.
  EXPECT_THAT(journal.take(), ElementsAre("dispose repo", "dispose store"));
  EXPECT_THROW(container->read(repo), std::logic_error);
  container.reset();
  // The destructor does not run the callbacks a second time after dispose().
  EXPECT_TRUE(journal.take().empty());
}

TEST(ProviderContainer, SubscriptionOutlivingTheContainerIsHarmless) {
  auto value = Provider<int>("value", [](Ref&) { return 1; });
  // Declared outside the block so that it is still there when the container is gone.
  ProviderSubscription subscription;
  {
    ProviderContainer container;
    subscription = container.listen(value, [](int) {});
    EXPECT_TRUE(subscription.isActive());
  }
  EXPECT_FALSE(subscription.isActive());
  // Closing a subscription that is no longer active is allowed.
  subscription.close();
}

TEST(ProviderContainer, RefCopiedIntoACallbackStopsWorkingAfterDisposal) {
  auto base = Provider<int>("base", [](Ref&) { return 5; });
  std::function<int()> later;
  auto service = Provider<int>("service", [&](Ref& ref) {
    // The Ref is copied and goes on working after build returns, for as long as this build of
    // service lasts.
    later = [ref, &base] { return ref.read(base); };  // late binding: read at call time
    return 0;
  });
  ProviderContainer container;
  container.read(service);
  EXPECT_EQ(later(), 5);
  // Nothing listens to service, so it is disposed and not rebuilt. A rebuild would put a new
  // working Ref in later.
  container.invalidate(service);
  EXPECT_THROW(later(), std::logic_error);
}

TEST(ProviderContainer, ThrowingCallbacksAreLoggedAndDoNotStopTheOthers) {
  LogCapture log;
  const NotifierProvider<Counter> counter{"counter"};
  std::vector<std::string> ran;
  // The throwing cleanup is registered first, so the second one runs only if the container carries
  // on after a failure.
  const Provider<int> cleaned{"cleaned", [&](Ref& ref) {
                                ref.onDispose([] { throw std::runtime_error("cleanup failed"); });
                                ref.onDispose([&] { ran.push_back("second cleanup"); });
                                return ref.watch(counter);
                              }};
  ProviderContainer container;
  // Listens ahead of the working listener, for the same reason.
  auto failing = container.listen(cleaned, [](int) { throw std::runtime_error("listener failed"); });
  auto working = container.listen(cleaned, [&](int value) { ran.push_back("heard " + std::to_string(value)); });
  container.read(counter.notifier())->set(1);
  // The change first disposes the old build, then builds cleaned as 1 and calls its listeners.
  EXPECT_THAT(ran, ElementsAre("second cleanup", "heard 1"));
  EXPECT_TRUE(
      log.contains(QStringLiteral("talvio.di"), LogLevel::severe, QStringLiteral("onDispose callback of cleaned")));
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.di"), LogLevel::severe, QStringLiteral("a listener of cleaned")));
}

TEST(ProviderContainer, BuildingFromADisposalCallbackIsRefused) {
  LogCapture log;
  const Provider<int> other{"other", [](Ref&) { return 1; }};
  // Declared before closing because the disposal callback refers to it.
  ProviderContainer container;
  const Provider<int> closing{"closing", [&](Ref& ref) {
                                ref.onDispose([&] { container.read(other); });
                                return 0;
                              }};
  container.read(closing);
  // Runs the callback. The refused read throws in there and is caught and logged, so the
  // invalidation itself returns normally.
  container.invalidate(closing);
  EXPECT_TRUE(
      log.contains(QStringLiteral("talvio.di"), LogLevel::severe, QStringLiteral("onDispose callback of closing")));
  // The refusal came before other was built, so it left no element behind.
  EXPECT_FALSE(container.exists(other));
}

}  // namespace
}  // namespace talvio
