/*
 * Checks that calling a family with an argument gives a provider identified by that argument, with
 * the family's options, overrides and invalidation reaching its members. Build counters and
 * numbers worked into the values tell a cached result from a rebuilt one.
 */
#include "core/di/di.h"
#include "core/di/di_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

namespace talvio {
// Named, not file-local: std::hash is specialised for it below.
namespace family_test {

// A family argument of the tests' own type. Equality and the hash below both rest on value, so
// equal ids hash alike, and toString supplies the text shown in the provider's name.
struct ChatId {
  QString value;
  bool operator==(const ChatId&) const = default;
  QString toString() const { return QStringLiteral("ChatId(") + value + QLatin1Char(')'); }
};

}  // namespace family_test
}  // namespace talvio

// Has to come before the first use of a family keyed by ChatId, since a specialisation may not
// follow the use that would instantiate it.
template <>
struct std::hash<talvio::family_test::ChatId> {
  std::size_t operator()(const talvio::family_test::ChatId& id) const noexcept { return qHash(id.value); }
};

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using family_test::ChatId;
using testing::finishEventLoopTurn;

TEST(Family, MembersWithEqualArgumentsAreTheSameProvider) {
  int builds = 0;
  const Family<QString, QString> title{"titleProvider", [&](Ref&, const QString& id) {
                                         ++builds;
                                         return id.toUpper();
                                       }};
  ProviderContainer container;
  EXPECT_EQ(container.read(title(QStringLiteral("abc"))), QStringLiteral("ABC"));
  // This call makes a new provider object, yet the equal argument leads the container to the value
  // it already holds.
  EXPECT_EQ(container.read(title(QStringLiteral("abc"))), QStringLiteral("ABC"));
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(container.read(title(QStringLiteral("xyz"))), QStringLiteral("XYZ"));
  EXPECT_EQ(builds, 2);
}

TEST(Family, TextFormShowsTheArgument) {
  const Family<QString, int> byString{"openChatProvider", [](Ref&, const QString&) { return 0; }};
  const Family<int, int> byNumber{"userProvider", [](Ref&, const int&) { return 0; }};
  const Family<std::pair<QString, int>, int> byPair{"reportFormProvider",
                                                    [](Ref&, const std::pair<QString, int>&) { return 0; }};
  const Family<ChatId, int> byValue{"chatProvider", [](Ref&, const ChatId&) { return 0; }};
  EXPECT_EQ(byString(QStringLiteral("c1")).toString(), QStringLiteral("openChatProvider(c1)"));
  EXPECT_EQ(byNumber(42).toString(), QStringLiteral("userProvider(42)"));
  EXPECT_EQ(byPair({QStringLiteral("c1"), 7}).toString(), QStringLiteral("reportFormProvider((c1, 7))"));
  EXPECT_EQ(byValue(ChatId{QStringLiteral("c9")}).toString(), QStringLiteral("chatProvider(ChatId(c9))"));
  // name() leaves the argument out, unlike toString().
  EXPECT_EQ(byValue(ChatId{QStringLiteral("c9")}).name(), QStringLiteral("chatProvider"));
}

TEST(Family, MembersTakeTheFamilyOptions) {
  int disposed = 0;
  const Family<int, int> presence{"presenceProvider",
                                  [&](Ref& ref, const int& id) {
                                    ref.onDispose([&] { ++disposed; });
                                    return id;
                                  },
                                  {.autoDispose = true}};
  ProviderContainer container;
  {
    auto subscription = container.listen(presence(1), [](int) {});
  }
  // The member lost its last listener when the scope closed, and its disposal runs in this turn.
  finishEventLoopTurn();
  EXPECT_EQ(disposed, 1);
  EXPECT_FALSE(container.exists(presence(1)));
}

TEST(Family, InvalidatingTheFamilyDisposesEveryMember) {
  int builds = 0;
  // The value carries both the id and the build number: 101 for the first read, 202 for the
  // second.
  const Family<int, int> item{"itemProvider", [&](Ref&, const int& id) { return id * 100 + ++builds; }};
  ProviderContainer container;
  container.read(item(1));
  container.read(item(2));
  container.invalidate(item);
  // Looking a member up does not build it. If it did, the read below would give a number higher
  // than 203.
  EXPECT_FALSE(container.exists(item(1)));
  EXPECT_FALSE(container.exists(item(2)));
  // The third build overall, so 2 * 100 + 3.
  EXPECT_EQ(container.read(item(2)), 203);
}

TEST(Family, OverridesApplyToAllMembersOrToOne) {
  const Family<int, QString> label{"labelProvider", [](Ref&, const int& id) { return QString::number(id); }};
  ProviderContainer container({label.overrideWith([](Ref&, const int& id) { return QStringLiteral("#%1").arg(id); }),
                               label(7).overrideWithValue(QStringLiteral("seven"))});
  // Member 7 has both overrides, and its own wins: it reads "seven", not "#7".
  EXPECT_EQ(container.read(label(1)), QStringLiteral("#1"));
  EXPECT_EQ(container.read(label(7)), QStringLiteral("seven"));
}

TEST(FutureFamily, MembersLoadByArgument) {
  const FutureFamily<int, int> square{"squareProvider", [](Ref&, const int& n) -> QCoro::Task<int> { co_return n* n; }};
  ProviderContainer container;
  // The task finishes without suspending, so the first read already holds 4 * 4 = 16.
  EXPECT_EQ(container.read(square(4)).value(), 16);
}

}  // namespace
}  // namespace talvio
