/*
 * Checks how LooseJson reads JSON whose shape and value types vary. LooseJson::of() turns a raw
 * value into an optional reader and may strip one wrapper object; the typed readers then take a
 * list of keys and return the first value they can use, or nothing. Most tests run a table of
 * inputs through one reader and end with a two-key call, where an unusable first value must let
 * the second key answer. The loose() helper switches unwrapping off, so the reader tests see the
 * object as written.
 */
#include "core/network/loose_json.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using nlohmann::json;

// An empty wrapper list keeps a "data" key in place. The argument must be a JSON object: of()
// gives nothing for a list, string or null, and the result is dereferenced here without a check.
LooseJson loose(const json& object) { return *LooseJson::of(object, {}); }

TEST(LooseJsonTest, OfUnwrapsAtMostOneSmallEnvelope) {
  struct Case {
    const char* name;
    json raw;
    LooseJson::Keys wrappers;
    std::optional<json> expected;
  };
  // Size decides before names do: {data, meta} has two entries and unwraps to {id: 1}, while
  // {data, meta, page} has three and stays whole. With several wrappers the order of the list
  // counts, not that of the object, so "data" wins over "policy" when both are present.
  const std::vector<Case> cases = {
      {"only data", {{"data", {{"id", 1}}}}, {"data"}, json{{"id", 1}}},
      {"data beside one more entry", {{"data", {{"id", 1}}}, {"meta", 1}}, {"data"}, json{{"id", 1}}},
      {"three entries stay whole",
       {{"data", {{"id", 1}}}, {"meta", 1}, {"page", 2}},
       {"data"},
       json{{"data", {{"id", 1}}}, {"meta", 1}, {"page", 2}}},
      {"one level only", {{"data", {{"data", {{"x", 1}}}}}}, {"data"}, json{{"data", {{"x", 1}}}}},
      {"data that is not an object", {{"data", {1, 2}}}, {"data"}, json{{"data", {1, 2}}}},
      {"wrappers in order", {{"policy", {{"a", 1}}}, {"data", {{"b", 2}}}}, {"data", "policy"}, json{{"b", 2}}},
      {"later wrapper", {{"policy", {{"a", 1}}}}, {"data", "policy"}, json{{"a", 1}}},
      {"no wrappers", {{"data", {{"id", 1}}}}, {}, json{{"data", {{"id", 1}}}}},
      {"empty object", json::object(), {"data"}, json::object()},
      {"list", json::array({{{"id", 1}}}), {"data"}, std::nullopt},
      {"string", "text", {"data"}, std::nullopt},
      {"null", nullptr, {"data"}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = LooseJson::of(c.raw, c.wrappers);
    // Must stop the test on a mismatch, because the comparison below dereferences the expected
    // value whenever a result exists.
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.name;
    if (result) {
      EXPECT_EQ(result->json(), *c.expected) << c.name;
    }
  }
  EXPECT_EQ(LooseJson::of(json{{"data", {{"id", 1}}}})->json(), (json{{"id", 1}}));  // "data" by default
}

TEST(LooseJsonTest, StringTakesTheFirstNonEmptyString) {
  const auto object = loose({{"a", ""}, {"b", "ok"}, {"c", 5}, {"d", "later"}});
  EXPECT_EQ(object.string({"a", "b"}), QString("ok"));
  // An absent key, then the number 5, are passed over before "d" answers; numbers are not turned
  // into text.
  EXPECT_EQ(object.string({"missing", "c", "d"}), QString("later"));
  EXPECT_FALSE(object.string({"a", "c", "missing"}));
  EXPECT_FALSE(object.string({}));
}

TEST(LooseJsonTest, IntegerReadsWholeNumbersInTheirForms) {
  struct Case {
    json value;
    std::optional<qint64> expected;
  };
  // A JSON number may carry a zero fraction, so 4.0 gives 4, but the text "12.0" is refused. Text
  // is trimmed first. Values beyond qint64, whose maximum is 9223372036854775807, give nothing
  // instead of wrapping or saturating.
  const std::vector<Case> cases = {
      {7, 7},
      {-3, -3},
      {4.0, 4},
      {4.5, std::nullopt},
      {" 12 ", 12},
      {"-12", -12},
      {"12.0", std::nullopt},
      {"x", std::nullopt},
      {"", std::nullopt},
      {true, std::nullopt},
      {nullptr, std::nullopt},
      {json::array({1}), std::nullopt},
      {18446744073709551615ULL, std::nullopt},
      {1e300, std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loose({{"a", c.value}}).integer({"a"}), c.expected) << c.value.dump();
  }
  EXPECT_EQ(loose({{"a", "x"}, {"b", 7}}).integer({"a", "b"}), 7);
}

TEST(LooseJsonTest, BooleanReadsExactFormsOnly) {
  struct Case {
    json value;
    std::optional<bool> expected;
  };
  const std::vector<Case> cases = {
      {true, true},        {false, false},    {"true", true},     {"false", false},
      {1, true},           {0, false},        {1.0, true},        {"TRUE", std::nullopt},
      {"1", std::nullopt}, {2, std::nullopt}, {-1, std::nullopt}, {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loose({{"a", c.value}}).boolean({"a"}), c.expected) << c.value.dump();
  }
  // An empty optional does not equal false, so this passes only if 0 was really read from "b"
  // after "TRUE" was refused.
  EXPECT_EQ(loose({{"a", "TRUE"}, {"b", 0}}).boolean({"a", "b"}), false);
}

TEST(LooseJsonTest, TimeReadsIsoDateTimesAsUtc) {
  const QDateTime utc(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::utc());
  struct Case {
    json value;
    QDateTime expected;
  };
  // Offsets are applied: 12:00 at +02:00 and 07:30 at -0230 are both 10:00 UTC. Text without an
  // offset counts as local time, and a bare date as local midnight. Digits past milliseconds are
  // cut, so .123456 becomes 123 ms. An invalid QDateTime marks input that must give nothing.
  const std::vector<Case> cases = {
      {"2024-05-01T10:00:00Z", utc},
      {"2024-05-01T10:00:00.250Z", utc.addMSecs(250)},
      {"2024-05-01T10:00:00.123456Z", utc.addMSecs(123)},
      {"2024-05-01T12:00:00+02:00", utc},
      {"2024-05-01T07:30:00-0230", utc},
      {"2024-05-01 10:00:00Z", utc},
      {"2024-05-01T10:00:00", QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime).toUTC()},
      {"2024-05-01", QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime).toUTC()},
      {"2024-02-30T10:00:00Z", {}},
      {"2024-05-01T25:00:00Z", {}},
      {"yesterday", {}},
      {"", {}},
      {1714557600000, {}},
  };
  for (const auto& c : cases) {
    const auto read = loose({{"a", c.value}}).time({"a"});
    if (c.expected.isValid()) {
      ASSERT_TRUE(read) << c.value.dump();
      EXPECT_EQ(*read, c.expected) << c.value.dump();
      // QDateTime equality compares instants, so a local time for the same moment would pass the
      // line above; the UTC form needs its own check.
      EXPECT_EQ(read->timeSpec(), Qt::UTC) << c.value.dump();
    } else {
      EXPECT_FALSE(read) << c.value.dump();
    }
  }
  EXPECT_EQ(loose({{"a", "soon"}, {"b", "2024-05-01T10:00:00Z"}}).time({"a", "b"}), utc);
}

TEST(LooseJsonTest, ObjectAndKeys) {
  const auto object = loose({{"list", {1}}, {"session", {{"data", {{"token", "t"}}}}}, {"n", 1}});
  const auto session = object.object({"list", "n", "session"});
  ASSERT_TRUE(session);
  // Read without unwrapping its own envelope.
  EXPECT_EQ(session->json(), (json{{"data", {{"token", "t"}}}}));
  EXPECT_FALSE(object.object({"list", "n", "missing"}));
  // nlohmann::json keeps members sorted by key, which puts "n" before "session" although it is
  // written last.
  EXPECT_EQ(object.keys(), QStringList({"list", "n", "session"}));
}

}  // namespace
}  // namespace talvio
