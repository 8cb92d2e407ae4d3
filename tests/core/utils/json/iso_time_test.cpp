/*
 * Checks how ISO time text becomes a QDateTime and back, and how JSON fields are read strictly.
 * The first test parses several spellings of one moment, then text that must yield no value. The
 * second formats instants given as milliseconds since 1970 and compares them with Qt's own output.
 * The last reads one small JSON object, where an unusable field raises an error that carries its
 * key.
 */
#include "core/utils/json/iso_time.h"
#include "core/utils/json/strict_json.h"
#include "support/json_expectations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(IsoTimeTest, ZonesGiveUtcAndTheirAbsenceLocalTime) {
  const QDateTime utc(QDate(2024, 5, 1), QTime(10, 20, 30, 5), Qt::UTC);
  // All five name the same moment: 12:20:30 at +02:00 and 05:20:30 at -0500 are both 10:20:30 UTC.
  // The last has microseconds, and .005999 must be cut to 5 ms, not rounded to 6.
  for (const char* text : {"2024-05-01T10:20:30.005Z", "2024-05-01T12:20:30.005+02:00", "2024-05-01 05:20:30.005 -0500",
                           "20240501T102030,005z", "2024-05-01T10:20:30.005999Z"}) {
    const auto parsed = parseIsoInstant(QString::fromLatin1(text));
    ASSERT_TRUE(parsed) << text;
    EXPECT_TRUE(sameInstant(*parsed, utc)) << text;
  }
  const auto local = parseIsoInstant(QStringLiteral("2024-05-01T10:20:30"));
  ASSERT_TRUE(local);
  EXPECT_EQ(local->timeSpec(), Qt::LocalTime);
  EXPECT_EQ(formatIsoInstant(*local), QStringLiteral("2024-05-01T10:20:30.000"));
  EXPECT_EQ(formatIsoInstant(utc), QStringLiteral("2024-05-01T10:20:30.005Z"));
  // Both sides denote one moment, yet they must differ: being UTC or local is part of what is
  // compared.
  EXPECT_FALSE(sameInstant(local->toUTC(), *local));

  for (const char* text : {"yesterday", "2024-13-01T00:00:00Z", "2024-05-01T25:00:00Z", "2024-05-01T10:00:00+24:00", "",
                           "2024-02-30T10:20:30.005Z", "2024-05-01T10:20:3x.005Z"}) {
    EXPECT_EQ(parseIsoInstant(QString::fromLatin1(text)), std::nullopt) << text;
  }
}

// The digit-by-digit form of a UTC instant against Qt's own formatter, across
// the day, year and era edges and outside the four-digit years it covers.
TEST(IsoTimeTest, UtcInstantsFormatAsQtFormatsThem) {
  const auto qtForm = [](const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
  };
  const std::int64_t kDay = 86'400'000;
  // Negative values need rounding down, not towards zero: -1 is 1969-12-31T23:59:59.999, the last
  // millisecond of the day before.
  for (const std::int64_t ms :
       {std::int64_t{0}, std::int64_t{-1}, -kDay, -kDay - 1, kDay - 1, std::int64_t{1'709'164'800'123} /* 2024-02-29 */,
        std::int64_t{951'782'399'999} /* 2000-02-29 end */, std::int64_t{253'402'300'799'999} /* 9999-12-31 end */,
        std::int64_t{-62'135'596'800'000} /* year 1 */, std::int64_t{-2'208'988'800'001},
        std::int64_t{253'402'300'800'000} /* year 10000 */, std::int64_t{-62'135'596'800'001} /* year 0 */}) {
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    EXPECT_EQ(formatIsoInstant(utc), qtForm(utc)) << ms;
    // At -05:00 the value 0 reads 19:00 on 1969-12-31, but must still be written as
    // 1970-01-01T00:00:00.000Z.
    const QDateTime offset = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, -5 * 3600);
    EXPECT_EQ(formatIsoInstant(offset), qtForm(utc)) << ms;
  }
  EXPECT_EQ(formatIsoInstant(QDateTime::fromMSecsSinceEpoch(1'709'164'800'123, Qt::UTC)),
            QStringLiteral("2024-02-29T00:00:00.123Z"));
}

TEST(StrictJsonTest, NamesTheKeyAndTreatsNullAsMissing) {
  const Json json = parseJson(R"({"s":"x","n":2.9,"b":true,"z":null,"w":5})");
  const StrictJson read(json, "Sample");
  EXPECT_EQ(read.integer("n"), 2);
  EXPECT_EQ(read.optionalString("z"), std::nullopt);
  EXPECT_EQ(read.stringOr("missing", QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_TRUE(raisesFieldError([&] { read.string("z"); }, "z"));
  EXPECT_TRUE(raisesFieldError([&] { read.boolean("s"); }, "s"));
  // The same 2.9 that integer() cuts to 2 is refused here.
  EXPECT_TRUE(raisesFieldError([&] { read.optionalWholeInteger("n"); }, "n"));
  EXPECT_EQ(read.optionalWholeInteger("w"), 5);
  EXPECT_TRUE(raisesFieldError([] { StrictJson(parseJson("[]"), "Sample"); }, "?"));
}

}  // namespace
}  // namespace talvio
