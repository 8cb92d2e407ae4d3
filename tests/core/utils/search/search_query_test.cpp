/*
 * Checks how typed search text is cleaned and when it is worth sending. searchQueryText trims and
 * drops one leading at sign but still returns an empty string when nothing is left, whereas
 * backendSearchQuery answers nullopt for fewer than two units and cuts after 100.
 */
#include "core/utils/search/search_query.h"

#include <gtest/gtest.h>

#include <QString>

#include <optional>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

struct QueryCase {
  const char* what;
  QString input;
  std::optional<QString> sent;
};

// Quotes a present value, so that an empty string and nullopt read differently in a failure.
std::string shown(const std::optional<QString>& query) {
  return query ? "\"" + query->toStdString() + "\"" : std::string("none");
}

TEST(SearchQueryText, TrimsAndDropsOneLeadingAtSign) {
  EXPECT_EQ(searchQueryText(u"  @ alice "), u"alice"_qs);
  EXPECT_EQ(searchQueryText(u"\u3000@\u00A0\tbob\n"), u"bob"_qs);
  EXPECT_EQ(searchQueryText(u"@@bob"), u"@bob"_qs);
  EXPECT_EQ(searchQueryText(u"ann @bob"), u"ann @bob"_qs);
  EXPECT_EQ(searchQueryText(u" @ "), u""_qs);
}

TEST(BackendSearchQuery, NormalisesAndLimitsTheQuery) {
  const QString x150(150, u'x');
  const QString emoji = u"\U0001F600"_qs;
  // Lengths count UTF-16 units, so one emoji is two. After 99 letters the limit would fall inside
  // the pair and 99 units remain; after 98 the pair ends exactly at 100.
  const QueryCase cases[] = {
      {"at sign and white space", u"  @ alice "_qs, u"alice"_qs},
      {"only the first at sign goes", u"@@bob"_qs, u"@bob"_qs},
      {"two units are enough", u" ab "_qs, u"ab"_qs},
      {"an at sign alone", u"@"_qs, std::nullopt},
      {"a single letter", u"a"_qs, std::nullopt},
      {"a single letter after an at sign", u"@ a"_qs, std::nullopt},
      {"white space only", u" \t\u3000"_qs, std::nullopt},
      {"empty", u""_qs, std::nullopt},
      {"a single emoji is two units", emoji, emoji},
      {"long query is cut to 100 units", x150, QString(100, u'x')},
      {"exactly 100 units stay", QString(100, u'x'), QString(100, u'x')},
      {"a pair that would be split is dropped", QString(99, u'x') + emoji + QString(50, u'x'), QString(99, u'x')},
      {"a pair that fits is kept", QString(98, u'x') + emoji + QString(50, u'x'), QString(98, u'x') + emoji},
      {"cut after trimming", u"  @ "_qs + x150, QString(100, u'x')},
  };
  for (const QueryCase& c : cases) {
    EXPECT_EQ(shown(backendSearchQuery(c.input)), shown(c.sent)) << c.what;
  }
}

}  // namespace
}  // namespace talvio
