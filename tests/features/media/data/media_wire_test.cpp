#include "features/media/data/media_mappers.h"
#include "features/media/presentation/map_card.h"
#include "features/messages/data/api/dto/message_response_dto.h"
#include "features/messages/data/attachment_mappers.h"
#include "features/messages/data/message_mappers.h"

#include <limits>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using std::chrono::milliseconds;

LocalFile fileOf(const QString& mime, std::optional<milliseconds> duration) {
  LocalFile file;
  file.path = QStringLiteral("/x");
  file.fileName = QStringLiteral("f");
  file.mimeType = mime;
  file.sizeBytes = 7;
  file.width = 640;
  file.height = 480;
  if (duration) file.duration = *duration;
  return file;
}

TEST(MediaWireTest, TheUploadRequestCarriesWhatEachKindNeeds) {
  struct Case {
    const char* name;
    MediaKindDto kind;
    std::optional<milliseconds> duration;
    std::optional<qint64> poster;
    Json expected;
  };
  const std::vector<Case> cases{
      {"a voice message of an hour", MediaKindDto::audio, milliseconds(3'600'000), std::nullopt,
       Json{{"kind", "AUDIO"}, {"fileName", "f"}, {"mimeType", "m"}, {"sizeBytes", 7}, {"durationSec", 900},
            {"waveform", {0}}}},
      {"a voice message of 0.2 s", MediaKindDto::audio, milliseconds(200), std::nullopt,
       Json{{"kind", "AUDIO"}, {"fileName", "f"}, {"mimeType", "m"}, {"sizeBytes", 7}, {"durationSec", 1},
            {"waveform", {0}}}},
      {"a video of 61.001 s", MediaKindDto::video, milliseconds(61'001), qint64(900),
       Json{{"kind", "VIDEO"}, {"fileName", "f"}, {"mimeType", "m"}, {"sizeBytes", 7}, {"width", 640},
            {"height", 480}, {"durationSec", 62}, {"posterSizeBytes", 900}}},
      {"a photo", MediaKindDto::image, std::nullopt, std::nullopt,
       Json{{"kind", "IMAGE"}, {"fileName", "f"}, {"mimeType", "m"}, {"sizeBytes", 7}, {"width", 640},
            {"height", 480}}},
      {"an unknown kind goes as a file", MediaKindDto::unknown, milliseconds(5), std::nullopt,
       Json{{"kind", "FILE"}, {"fileName", "f"}, {"mimeType", "m"}, {"sizeBytes", 7}}},
  };
  for (const Case& c : cases) {
    LocalFile file = fileOf(QStringLiteral("m"), c.duration);
    EXPECT_EQ(createMediaDtoFor(file, c.kind, c.poster, {}).toJson(), c.expected) << c.name;
  }
}

TEST(MediaWireTest, WaveformsAreSampledToAtMost128Levels) {
  QList<double> long300;
  for (int i = 0; i < 300; ++i) long300.append(double(i % 10) / 9.0);
  const QList<int> levels = levelsFromWaveform(long300);
  ASSERT_EQ(levels.size(), 128);
  for (int i = 0; i < 128; ++i) {
    EXPECT_EQ(levels[i], int(std::lround(long300[(i * 300) / 128] * 31))) << i;
  }
  EXPECT_EQ(levelsFromWaveform(QList<double>(40, 0.5)).size(), 40);
  EXPECT_EQ(levelsFromWaveform({}), QList<int>{0});
  EXPECT_EQ(levelsFromWaveform({-1.0, 2.0, 0.5}), (QList<int>{0, 31, 16}));
  EXPECT_EQ(waveformFromLevels(QList<double>{0, 31, 40}), (QList<double>{0.0, 1.0, 1.0}));
}

TEST(MediaWireTest, UploadAnswersAreReadLeniently) {
  const CreateMediaResponseDto answer = CreateMediaResponseDto::fromJson(
      Json{{"mediaId", "m1"},
           {"uploadUrl", "https://s/o"},
           {"headers", {{"content-type", "image/png"}, {"x-size", 12}}},
           {"poster", "not an object"}});
  EXPECT_EQ(answer.method, QStringLiteral("PUT"));
  EXPECT_EQ(answer.headers, (StringMap{{QStringLiteral("content-type"), QStringLiteral("image/png")}}));
  EXPECT_FALSE(answer.poster);
  EXPECT_THROW(CreateMediaResponseDto::fromJson(Json{{"mediaId", "m1"}, {"uploadUrl", "u"}, {"method", 3}}),
               std::exception);
  EXPECT_FALSE(signedUrlFromDto(MediaUrlResponseDto{QStringLiteral("/relative/path"), std::nullopt, std::nullopt}));
  const auto signedUrl =
      signedUrlFromDto(MediaUrlResponseDto{QStringLiteral("https://s/o?sig=1"), QStringLiteral("::bad"), std::nullopt});
  ASSERT_TRUE(signedUrl);
  EXPECT_FALSE(signedUrl->posterUrl);
}

TEST(MediaWireTest, NumbersFromOtherUsersAreCheckedBeforeAnyArithmetic) {
  using std::chrono::microseconds;
  struct Case {
    const char* name;
    Json item;
    qint64 size;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<microseconds> duration;
  };
  const double huge = 1e300;
  const double infinite = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases{
      {"ordinary", Json{{"sizeBytes", 2048}, {"width", 640}, {"height", 480}, {"durationSec", 2.5}}, 2048, 640, 480,
       microseconds(2'500'000)},
      {"zero size and sides", Json{{"sizeBytes", 0}, {"width", 0}, {"height", 0}, {"durationSec", 0}}, 0,
       std::nullopt, std::nullopt, microseconds(0)},
      {"2^31", Json{{"sizeBytes", 2147483648LL}, {"width", 2147483648LL}, {"height", 2147483647}}, 2147483648LL,
       std::nullopt, std::nullopt, std::nullopt},
      {"2^63 - 1", Json{{"sizeBytes", std::numeric_limits<qint64>::max()}, {"durationSec", 9.2e18}}, 0, std::nullopt,
       std::nullopt, std::nullopt},
      {"negative", Json{{"sizeBytes", -5}, {"width", -1}, {"height", -640}, {"durationSec", -1}}, 0, std::nullopt,
       std::nullopt, std::nullopt},
      {"huge reals", Json{{"sizeBytes", huge}, {"width", huge}, {"durationSec", huge}}, 0, std::nullopt, std::nullopt,
       std::nullopt},
      {"infinite length", Json{{"durationSec", infinite}}, 0, std::nullopt, std::nullopt, std::nullopt},
      {"a week and a second", Json{{"durationSec", 7 * 24 * 3600 + 1}}, 0, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Json item = c.item;
    item["id"] = "m1";
    item["kind"] = "VIDEO";
    std::optional<Attachment> read;
    try {
      read = attachmentFromMedia(MediaResponseDto::fromJson(item));
    } catch (const std::exception&) {
      // A number the reader cannot take makes the item unreadable: also safe.
    }
    if (!read) {
      EXPECT_TRUE(std::string(c.name) == "2^63 - 1" || std::string(c.name) == "huge reals") << c.name;
      continue;
    }
    EXPECT_EQ(read->sizeBytes, c.size) << c.name;
    EXPECT_EQ(read->width, c.width) << c.name;
    EXPECT_EQ(read->height, c.height) << c.name;
    EXPECT_EQ(read->duration, c.duration) << c.name;
  }

  // Places: one that is on no map is no location; an accuracy that is no
  // distance is none.
  const auto locationOf = [](Json location) -> std::optional<LocationContent> {
    Json message{{"id", "m1"},       {"chatId", "chat-anna"},       {"senderId", "user-anna"},
                 {"type", "LOCATION"}, {"createdAt", "2026-01-05T09:00:00Z"}, {"location", location}};
    const std::optional<Message> read = messageFromDto(MessageResponseDto::fromJson(message), QStringLiteral("chat-anna"));
    if (!read) return std::nullopt;
    const auto* place = read->content.as<LocationContent>();
    return place ? std::optional<LocationContent>(*place) : std::nullopt;
  };
  const auto phnomPenh = locationOf(Json{{"latitude", 11.5564}, {"longitude", 104.9282}, {"accuracyMeters", 12}});
  ASSERT_TRUE(phnomPenh);
  EXPECT_EQ(phnomPenh->accuracyMeters, 12);
  for (const Json& off : {Json{{"latitude", 91}, {"longitude", 0}}, Json{{"latitude", 0}, {"longitude", -180.5}},
                          Json{{"latitude", huge}, {"longitude", huge}}, Json{{"latitude", -huge}, {"longitude", 1}}}) {
    EXPECT_FALSE(locationOf(off)) << off.dump();
  }
  EXPECT_EQ(locationOf(Json{{"latitude", 1}, {"longitude", 2}, {"accuracyMeters", -3}})->accuracyMeters, std::nullopt);
  EXPECT_EQ(locationOf(Json{{"latitude", 1}, {"longitude", 2}, {"accuracyMeters", huge}})->accuracyMeters,
            std::nullopt);
  // Whatever reaches the map card draws a map, the same for the same place.
  for (const auto& [lat, lng] : std::vector<std::pair<double, double>>{
           {huge, huge}, {-huge, 3}, {infinite, 0}, {std::numeric_limits<double>::quiet_NaN(), 1}, {90, 180}}) {
    EXPECT_GE(mapSeed(lat, lng), 0) << lat << "," << lng;
    EXPECT_EQ(mapSeed(lat, lng), mapSeed(lat, lng));
  }
  EXPECT_EQ(mapSeed(huge, huge), mapSeed(0, 0));
}

}  // namespace
}  // namespace talvio
