/*
 * Checks how notifier objects hold state inside a ProviderContainer. The tests define small
 * Notifier and AsyncNotifier classes, listen to or read them through the container, then call
 * their own methods, which pass a new state to setState() or setData(). What the listeners heard,
 * the build counts and the state read back show when a change is passed on, when a notifier is
 * kept and when it is replaced. A provider is named by a local object, while the state belongs to
 * the container, so each test starts from nothing.
 */
#include "core/di/di.h"
#include "core/di/di_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using ::testing::ElementsAre;
using testing::finishEventLoopTurn;
using testing::PendingLoads;

// Compared member by member, which is how setting an equal draft can count as no change.
struct Draft {
  QString text;
  bool sending = false;
  bool operator==(const Draft&) const = default;
};

const Provider<QString> prefixProvider{"prefixProvider", [](Ref&) { return QStringLiteral(">"); }};

class Composer : public Notifier<Draft> {
 public:
  Draft build(Ref& ref) override {
    ++builds;
    return {ref.watch(prefixProvider), false};
  }
  void type(const QString& more) { setState({state().text + more, state().sending}); }
  // Replaces the whole text where type() appends, so a test can set a state equal to the present
  // one.
  void retype(const QString& same) { setState({same, state().sending}); }
  int builds = 0;
};

TEST(Notifier, SetStateNotifiesListenersAndWatchersOnlyOnChange) {
  const NotifierProvider<Composer> composer{"composer"};
  int lengthBuilds = 0;
  const Provider<int> length{"length", [&](Ref& ref) {
                               ++lengthBuilds;
                               return int(ref.watch(composer).text.size());
                             }};
  ProviderContainer container;
  std::vector<QString> texts;
  auto a = container.listen(composer, [&](const Draft& draft) { texts.push_back(draft.text); });
  // The empty listener keeps length in use, so it is rebuilt when the draft changes.
  auto b = container.listen(length, [](int) {});
  auto notifier = container.read(composer.notifier());

  notifier->type(QStringLiteral("hi"));
  notifier->retype(QStringLiteral(">hi"));  // same state: nobody hears of it
  EXPECT_THAT(texts, ElementsAre(QStringLiteral(">hi")));
  EXPECT_EQ(container.read(length), 3);
  // One build for the listen and one for type(); the equal state set by retype() causes none.
  EXPECT_EQ(lengthBuilds, 2);
}

TEST(Notifier, IsKeptAcrossRebuildsCausedByWatchedProviders) {
  const NotifierProvider<Composer> composer{"composer"};
  ProviderContainer container({prefixProvider.overrideWith([](Ref&) { return QStringLiteral("#"); })});
  auto subscription = container.listen(composer, [](const Draft&) {});
  auto before = container.read(composer.notifier());
  before->type(QStringLiteral("x"));
  // The listened composer is built again on the same object: builds goes to 2 and the typed "#x"
  // gives way to a plain "#".
  container.invalidate(prefixProvider);
  auto after = container.read(composer.notifier());
  EXPECT_EQ(before, after);
  EXPECT_EQ(after->builds, 2);
  EXPECT_EQ(container.read(composer).text, QStringLiteral("#"));  // build() gives the state afresh
}

class Eager : public Notifier<int> {
 public:
  int build(Ref&) override {
    // Runs before build() has returned a first state, and the resulting std::logic_error comes out
    // of the read.
    setState(1);
    return 0;
  }
};

TEST(Notifier, SetStateInsideBuildIsAProgrammingFault) {
  const NotifierProvider<Eager> eager{"eager"};
  ProviderContainer container;
  EXPECT_THROW(container.read(eager), std::logic_error);
}

class Counter : public Notifier<int> {
 public:
  int build(Ref&) override { return 10; }
  void increment() { setState(state() + 1); }
};

TEST(Notifier, DisposedNotifierKeepsItsLastStateAndIgnoresUpdates) {
  const NotifierProvider<Counter> counter{"counter", {.autoDispose = true}};
  ProviderContainer container;
  // Shared ownership keeps the object usable after the container has dropped its element.
  std::shared_ptr<Counter> notifier;
  {
    auto subscription = container.listen(counter, [](int) {});
    notifier = container.read(counter.notifier());
    notifier->increment();
  }
  // Closing the last subscription only makes the provider due for disposal; that happens when the
  // turn ends.
  finishEventLoopTurn();
  EXPECT_FALSE(notifier->mounted());
  EXPECT_EQ(notifier->state(), 11);
  notifier->increment();  // e.g. an await finishing after the screen closed
  EXPECT_EQ(notifier->state(), 11);
  EXPECT_EQ(container.read(counter), 10);  // a fresh element, a fresh notifier
  EXPECT_NE(container.read(counter.notifier()), notifier);
}

class Inbox : public AsyncNotifier<QStringList> {
 public:
  // Only a reference is kept, so the loads must outlive the notifier.
  explicit Inbox(PendingLoads<QStringList>& loads) : loads_(loads) {}
  QCoro::Task<QStringList> build(Ref&) override { return loads_.load(); }
  void add(const QString& item) {
    // Extends the list already loaded and starts no new load, so call it once the load has
    // succeeded.
    QStringList items = state().value();
    items << item;
    setData(items);
  }

 private:
  PendingLoads<QStringList>& loads_;
};

TEST(AsyncNotifier, LoadsThroughBuildThenTakesUpdates) {
  PendingLoads<QStringList> loads;
  // Inbox has no default constructor, so the provider is given a factory.
  const AsyncNotifierProvider<Inbox> inbox{"inbox", [&] { return std::make_shared<Inbox>(loads); }};
  ProviderContainer container({}, noRetry);
  std::vector<AsyncValue<QStringList>> seen;
  auto subscription = container.listen(inbox, [&](const AsyncValue<QStringList>& value) { seen.push_back(value); });
  EXPECT_TRUE(container.read(inbox).isLoading());
  loads.succeed({QStringLiteral("a")});
  container.read(inbox.notifier())->add(QStringLiteral("b"));
  // The loading state was there when the listener joined and is not reported; it hears the load
  // and then the added item.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].value(), QStringList{QStringLiteral("a")});
  EXPECT_EQ(seen[1].value(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

class ScopedSearch : public Notifier<QString> {
 public:
  explicit ScopedSearch(const QString& scope) : scope_(scope) {}
  QString build(Ref&) override { return scope_ + QStringLiteral(":"); }
  void query(const QString& text) { setState(scope_ + QStringLiteral(":") + text); }

 private:
  QString scope_;
};

TEST(NotifierFamily, EachArgumentHasItsOwnNotifierAndState) {
  const NotifierFamily<QString, ScopedSearch> search{"search"};
  ProviderContainer container;
  // The family makes the notifier from this argument. Equal strings lead to the same notifier, as
  // the next read shows.
  container.read(search(QStringLiteral("newChat")).notifier())->query(QStringLiteral("ann"));
  EXPECT_EQ(container.read(search(QStringLiteral("newChat"))), QStringLiteral("newChat:ann"));
  EXPECT_EQ(container.read(search(QStringLiteral("globalSearch"))), QStringLiteral("globalSearch:"));
}

}  // namespace
}  // namespace talvio
