/*
 * Turns hand-built JSON search answers into result pages and checks the hits, their order and the
 * paging data. Each answer passes through a reader or mapper for the overview, for one section or
 * for one chat. Hits are compared as "id:tag" strings, so order, repeats and content kind are
 * checked in one go.
 */
#include "features/messages/data/search_mappers.h"

#include "core/utils/json/json_errors.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using nlohmann::json;

json chat() { return {{"id", "c1"}, {"type", "GROUP"}}; }

json textItem(const char* id, const char* snippet, const char* at) {
  json item{{"messageId", id}, {"chat", chat()}, {"snippet", snippet}};
  // A null time leaves createdAt out altogether, which is how a hit without a date is made.
  if (at) item["createdAt"] = at;
  return item;
}

json mediaItem(const char* messageId, const char* mediaId, const char* kind, const char* name) {
  return {{"messageId", messageId},
          {"chat", chat()},
          {"createdAt", "2024-05-01T09:00:00Z"},
          {"media",
           {{"id", mediaId}, {"kind", kind}, {"fileName", name}, {"mimeType", "image/jpeg"}, {"url", "https://x/1"}}}};
}

QStringList idsOf(const QList<MessageSearchHit>& hits) {
  QStringList ids;
  for (const auto& hit : hits)
    ids.append(hit.message.id.value_or(QString()) + QLatin1Char(':') + hit.message.content.tag());
  return ids;
}

TEST(SearchMappingTest, TheOverviewShowsEachTextHitOnceAndEachMediumOfOtherMessages) {
  const json answer{
      {"messages",
       {{"items",
         {textItem("m1", "budget draft", "2024-05-01T10:00:00Z"), textItem("m1", "again", "2024-05-01T10:00:00Z"),
          textItem("m2", "no time", nullptr), textItem("m3", "budget final", "2024-05-01T12:00:00Z")}},
        {"hasMore", true}}},
      {"media",
       {{"items",
         {mediaItem("m1", "x1", "IMAGE", "budget.png"), mediaItem("m4", "a1", "IMAGE", "one.png"),
          mediaItem("m4", "a2", "IMAGE", "two.png"), mediaItem("m4", "a2", "IMAGE", "two.png"),
          mediaItem("m5", "v1", "AUDIO", "voice.ogg")}},
        {"hasMore", false}}},
  };
  const MessageSearchPage page = searchPageFromAll(readSearchAll(answer), QStringLiteral("budget"));
  // Hits run from newest to oldest: m3 at 12:00, m1 at 10:00, m4 at 09:00, and m2 last because it
  // has no time. Medium x1 is dropped since m1 is already a text hit, the repeated a2 counts once,
  // and the audio item is left out. m4 appears twice for its two different images.
  EXPECT_EQ(idsOf(page.hits),
            (QStringList{QStringLiteral("m3:text"), QStringLiteral("m1:text"), QStringLiteral("m4:image"),
                         QStringLiteral("m4:image"), QStringLiteral("m2:text")}));
  // Only the messages list said hasMore. The overview reports that per section and has no cursor
  // of its own.
  EXPECT_EQ(page.more, std::set<MessageSearchSection>{MessageSearchSection::messages});
  EXPECT_FALSE(page.nextCursor.has_value());
  ASSERT_EQ(page.hits.first().matches.size(), 1);
  // "budget" starts "budget final" and has six characters, hence offset 0 and length 6.
  EXPECT_EQ(page.hits.first().matches.first(), (TextMatch{0, 6}));
  EXPECT_TRUE(page.hits.first().isSnippet);
}

TEST(SearchMappingTest, SectionPagesKeepOnlyTheirOwnKindAndUnreadableListsFail) {
  // One answer with an image and a file is read for both sections, so each has to filter out what
  // belongs to the other.
  const json media{{"data", {mediaItem("m1", "p", "IMAGE", "photo.png"), mediaItem("m2", "f", "FILE", "report.pdf")}},
                   {"nextCursor", "n2"}};
  const MessageSearchPage pictures = searchPageFromSection(MessageSearchSection::media, media, QStringLiteral("png"));
  EXPECT_EQ(idsOf(pictures.hits), QStringList{QStringLiteral("m1:image")});
  EXPECT_EQ(pictures.nextCursor, QStringLiteral("n2"));
  const MessageSearchPage files = searchPageFromSection(MessageSearchSection::files, media, QStringLiteral("pdf"));
  EXPECT_EQ(idsOf(files.hits), QStringList{QStringLiteral("m2:file")});

  // Three shapes that must not pass as an empty result: items that are not objects, data that is
  // not a list, and a top level that is not an object.
  EXPECT_THROW(readSearchInChatPage(json{{"data", {1, 2}}}), JsonFormatError);
  EXPECT_THROW(readSearchInChatPage(json{{"data", "nope"}}), JsonFormatError);
  EXPECT_THROW(readSearchInChatPage(json::array()), JsonFormatError);
  const SearchInChatPageDto empty = readSearchInChatPage(json{{"data", json::array()}, {"nextCursor", "c"}});
  const MessageSearchPage chatPage = searchPageFromChat(QStringLiteral("c1"), empty, QStringLiteral("x"));
  EXPECT_TRUE(chatPage.hits.isEmpty());
  // An empty page still hands on its cursor, so paging can go on past it.
  EXPECT_EQ(chatPage.nextCursor, QStringLiteral("c"));
}

}  // namespace
}  // namespace talvio
