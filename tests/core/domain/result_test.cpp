/*
 * Exercises a success-or-failure value type with small hand-made results: taking them apart
 * through ok() and err(), comparing, hashing, transforming with map() and printing. The tests
 * share no state, so they can run in any order. parsePositive() supplies both outcomes from one
 * function, and Tag stands in for element types that bring their own toString().
 */
#include "core/domain/result.h"

#include <QByteArray>
#include <QSet>

#include <gtest/gtest.h>

#include <unordered_set>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// A domain-like value that prints through toString().
struct Tag {
  QString name;
  QString toString() const { return QStringLiteral("Tag(name: ") + name + QLatin1Char(')'); }
  bool operator==(const Tag&) const = default;
};

// Both returns convert to Result<int> by themselves, so the caller names neither variant. Zero
// does not count as positive: 0 gives Err, 5 gives Ok.
Result<int> parsePositive(int value) {
  if (value <= 0) return Err(AppFailure::validation("value", "invalid"));
  return Ok(value);
}

TEST(ResultTest, TakenApartByVariant) {
  const Result<int> ok = parsePositive(5);
  // ASSERT ends the test here on a null pointer, since the next line dereferences it.
  ASSERT_NE(ok.ok(), nullptr);
  EXPECT_EQ(ok.ok()->value, 5);
  EXPECT_EQ(ok.err(), nullptr);

  const Result<int> err = parsePositive(0);
  ASSERT_NE(err.err(), nullptr);
  EXPECT_EQ(err.err()->failure, AppFailure::validation("value", "invalid"));
  EXPECT_EQ(err.ok(), nullptr);
  EXPECT_TRUE(std::holds_alternative<Err>(err.variant()));

  // Converting Ok values.
  const Result<qint64> wide = Ok(7);
  EXPECT_EQ(wide.ok()->value, 7);
  const Result<QString> text = Ok("abc");
  EXPECT_EQ(text.ok()->value, "abc");
  const Result<void> done = Ok();
  EXPECT_NE(done.ok(), nullptr);
}

TEST(ResultTest, EqualityComparesValuesAndNeverMixesVariants) {
  using Ids = QList<QString>;
  EXPECT_EQ(Result<Ids>(Ok(Ids{"a", "b"})), Result<Ids>(Ok(Ids{"a", "b"})));
  // Order counts: the same two ids swapped make a different value.
  EXPECT_NE(Result<Ids>(Ok(Ids{"a", "b"})), Result<Ids>(Ok(Ids{"b", "a"})));
  // An empty list is still a success and must not equal a failure.
  EXPECT_NE(Result<Ids>(Ok(Ids{})), Result<Ids>(Err(AppFailure::notFound())));
  EXPECT_EQ(Result<std::vector<int>>(Ok(std::vector<int>{1, 2})), Result<std::vector<int>>(Ok(std::vector<int>{1, 2})));

  EXPECT_EQ(Result<int>(Err(AppFailure::network())), Result<int>(Err(AppFailure::network())));
  EXPECT_NE(Result<int>(Err(AppFailure::network())), Result<int>(Err(AppFailure::conflict())));
  EXPECT_EQ(Result<void>(Ok()), Result<void>(Ok()));
  EXPECT_NE(Result<void>(Ok()), Result<void>(Err(AppFailure::network())));
}

TEST(ResultTest, HashAgreesWithEquality) {
  // Ok("a") and unknown("a") carry the same text yet stay apart, as do unknown with a text and
  // without one.
  const std::vector<Result<QString>> distinct = {Ok(QStringLiteral("a")), Ok(QStringLiteral("b")),
                                                 Err(AppFailure::network()), Err(AppFailure::unknown("a")),
                                                 Err(AppFailure::unknown())};
  std::unordered_set<Result<QString>> set(distinct.begin(), distinct.end());
  // These two equal stored entries, so neither insert adds anything and the size stays 5.
  set.insert(Ok(QStringLiteral("a")));
  set.insert(Err(AppFailure::network()));
  EXPECT_EQ(set.size(), distinct.size());

  // Values without std::hash fall back to qHash.
  EXPECT_EQ(Result<QList<int>>(Ok(QList<int>{1, 2})).hash(), Result<QList<int>>(Ok(QList<int>{1, 2})).hash());
  // The two Ok() collapse into one, leaving one Ok and one Err.
  QSet<Result<void>> voids{Ok(), Ok(), Err(AppFailure::forbidden())};
  EXPECT_EQ(voids.size(), 2);
}

TEST(ResultTest, MapTransformsOkAndPassesErrThrough) {
  int calls = 0;
  // The counter shows whether map() ran the function at all, which the result alone would not
  // tell.
  const auto toLabel = [&calls](const int& v) {
    ++calls;
    return QStringLiteral("#%1").arg(v);
  };

  const Result<QString> mapped = Result<int>(Ok(4)).map(toLabel);
  EXPECT_EQ(mapped, Result<QString>(Ok(QStringLiteral("#4"))));
  EXPECT_EQ(calls, 1);

  const AppFailure failure = AppFailure::rateLimited(std::chrono::seconds(9));
  // The failure crosses from Result<int> to Result<QString> unchanged and toLabel is not run, so
  // calls stays 1.
  const Result<QString> kept = Result<int>(Err(failure)).map(toLabel);
  EXPECT_EQ(calls, 1);
  ASSERT_NE(kept.err(), nullptr);
  EXPECT_EQ(kept.err()->failure, failure);

  // To and from operations without a value.
  const Result<void> dropped = Result<int>(Ok(1)).map([](const int&) {});
  EXPECT_EQ(dropped, Result<void>(Ok()));
  const Result<int> counted = Result<void>(Ok()).map([] { return 3; });
  EXPECT_EQ(counted, Result<int>(Ok(3)));
  // If map() ran this on a failure, calls would become 2 and the last check would fail.
  const Result<int> failed = Result<void>(Err(AppFailure::network())).map([&calls] { return ++calls; });
  EXPECT_EQ(failed, Result<int>(Err(AppFailure::network())));
  EXPECT_EQ(calls, 1);
}

TEST(ResultTest, TextForms) {
  EXPECT_EQ(Result<int>(Ok(5)).toString(), "Ok(5)");
  EXPECT_EQ(Result<QString>(Ok(QStringLiteral("hi"))).toString(), "Ok(hi)");
  EXPECT_EQ(Result<bool>(Ok(true)).toString(), "Ok(true)");
  // A whole double keeps its decimal place, which tells it apart from an int in the text.
  EXPECT_EQ(Result<double>(Ok(1.0)).toString(), "Ok(1.0)");
  EXPECT_EQ(Result<double>(Ok(0.1)).toString(), "Ok(0.1)");
  EXPECT_EQ(Result<void>(Ok()).toString(), "Ok(null)");
  EXPECT_EQ(Result<QList<int>>(Ok(QList<int>{1, 2})).toString(), "Ok([1, 2])");
  // Printing goes down through nested lists: one inner vector holds a Tag, the other is empty and
  // still gets its brackets.
  EXPECT_EQ(Result<QList<std::vector<Tag>>>(Ok(QList<std::vector<Tag>>{{Tag{"a"}}, {}})).toString(),
            "Ok([[Tag(name: a)], []])");
  EXPECT_EQ(Result<std::optional<int>>(Ok(std::optional<int>())).toString(), "Ok(null)");
  // Bytes print as their length, here 6, so their content stays out of the text.
  EXPECT_EQ(Result<QByteArray>(Ok(QByteArray("secret"))).toString(), "Ok(bytes(length: 6))");
  EXPECT_EQ(Result<Tag>(Err(AppFailure::validation("title", "empty"))).toString(),
            "Err(AppFailure.validation(field: title, message: empty))");
}

}  // namespace
}  // namespace talvio
