/*
 * Checks how sticker data is read from JSON and how sticker image addresses are built and parsed.
 * Optional parts may be missing, but a wrong value anywhere fails the whole read with an
 * exception, so callers never get a partly filled set or page. Addresses work the other way: one
 * that does not fit gives an empty optional.
 */
#include "core/utils/json/json_errors.h"
#include "features/stickers/data/sticker_dtos.h"
#include "features/messages/domain/sticker_image_uri.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The smallest sticker that still parses; tests add fields to it.
Json stickerJson(const char* id, const char* setId = "s") {
  Json json{{"id", id}, {"setId", setId}};
  return json;
}

TEST(StickerDtosTest, SetsAndPagesAreReadStrictlyAsAWhole) {
  // Without "stickers" a set is a summary: no list, written without the key.
  const StickerSetDto summary = StickerSetDto::fromJson(Json{{"id", "s"}});
  EXPECT_FALSE(summary.stickers.has_value());
  EXPECT_FALSE(summary.toJson().contains("stickers"));
  // An empty list is not the same as a missing one: it is present and has no stickers.
  EXPECT_TRUE(StickerSetDto::fromJson(Json{{"id", "s"}, {"stickers", Json::array()}}).stickers->isEmpty());

  // The second sticker has no setId. That one gap rejects the set, and also the page holding it,
  // though the first sticker is fine.
  Json broken{{"id", "s"}, {"stickers", Json::array({stickerJson("a"), Json{{"id", "b"}}})}};
  EXPECT_THROW(StickerSetDto::fromJson(broken), JsonFieldError);
  EXPECT_THROW(StickerCatalogPageDto::fromJson(Json{{"data", Json::array({broken})}}), JsonFieldError);
  EXPECT_THROW(StickerCatalogPageDto::fromJson(Json{{"nextCursor", 5}}), JsonFieldError);
  // A missing "data" and a null one both mean an empty page.
  EXPECT_TRUE(StickerCatalogPageDto::fromJson(Json::object()).data.isEmpty());
  EXPECT_TRUE(StickerCatalogPageDto::fromJson(Json{{"data", nullptr}}).data.isEmpty());
}

TEST(StickerDtosTest, StickerAddressesAndExpiries) {
  Json nullUrl = stickerJson("a");
  nullUrl["url"] = nullptr;
  // A null address reads as an empty string and is not an error.
  EXPECT_EQ(StickerDto::fromJson(nullUrl).url, QString());
  Json expiring = stickerJson("a");
  expiring["expiresAt"] = "2024-05-01T10:20:30Z";
  const StickerDto read = StickerDto::fromJson(expiring);
  ASSERT_TRUE(read.expiresAt.has_value());
  // The time is kept in UTC and written back with milliseconds, even when the input had none.
  EXPECT_EQ(read.expiresAt->timeSpec(), Qt::UTC);
  EXPECT_EQ(read.toJson()["expiresAt"], "2024-05-01T10:20:30.000Z");
  expiring["expiresAt"] = "soon";
  EXPECT_THROW(StickerDto::fromJson(expiring), JsonFieldError);
  expiring["expiresAt"] = 5;
  EXPECT_THROW(StickerDto::fromJson(expiring), JsonFieldError);
}

TEST(StickerDtosTest, ListAnswersAreAListOrAnObjectWithData) {
  EXPECT_EQ(readStickerList(Json::array({stickerJson("a")})).size(), 1);
  EXPECT_EQ(readStickerList(Json{{"data", Json::array({stickerJson("a")})}}).size(), 1);
  // An object is accepted only with "data"; without it the answer has the wrong shape, unlike a
  // catalog page, which would be empty.
  EXPECT_THROW(readStickerList(Json::object()), JsonFormatError);
  EXPECT_THROW(readStickerSetList(Json::array({"s"})), JsonFormatError);
}

TEST(StickerImageUriTest, SegmentsAreEncodedAndOnlyTwoNonEmptyOnesParse) {
  const QString uri = StickerImageUri::of(QStringLiteral("p/1"), QStringLiteral("a b"));
  // Skips the eight characters of "sticker/" and looks at the ids alone: the slash inside "p/1"
  // must be encoded, or it would split into two segments.
  EXPECT_FALSE(uri.mid(uri.indexOf(QStringLiteral("sticker/")) + 8).contains(QStringLiteral("p/1")));
  const auto ids = StickerImageUri::parse(uri);
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(ids->first, QStringLiteral("p/1"));
  EXPECT_EQ(ids->second, QStringLiteral("a b"));
  // The scheme is compared without regard to case.
  EXPECT_TRUE(StickerImageUri::parse(QStringLiteral("TALVIO-STICKER://sticker/p/s")).has_value());
  // One segment, three segments, empty segments and a foreign scheme are all turned down.
  for (const char* other : {"talvio-sticker://sticker/p", "talvio-sticker://sticker/p/s/x",
                            "talvio-sticker://sticker/p//", "https://example.org/p/s"}) {
    EXPECT_FALSE(StickerImageUri::parse(QString::fromLatin1(other)).has_value()) << other;
  }
}

}  // namespace
}  // namespace talvio
