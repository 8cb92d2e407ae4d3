/*
 * Checks the translation between the app's media values and the JSON of the API, without a server.
 * On the way out, a local file becomes an upload request that holds just the fields its kind
 * needs, with duration and waveform brought into range. On the way in, answers are read with some
 * tolerance, and addresses that cannot be used are dropped.
 */
#include "features/media/data/media_mappers.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using std::chrono::milliseconds;

// Width and height are set for every kind, so the audio and file cases also show that these fields
// are left out.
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
  // Durations are rounded up to whole seconds: 200 ms gives 1 and 61,001 ms gives 62. For a voice
  // message they stop at 900, so an hour does not give 3600. An empty waveform is sent as a single
  // 0.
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
    // Compares the whole object, so a field too many fails just like a missing one.
    EXPECT_EQ(createMediaDtoFor(file, c.kind, c.poster, {}).toJson(), c.expected) << c.name;
  }
}

TEST(MediaWireTest, WaveformsAreSampledToAtMost128Levels) {
  QList<double> long300;
  for (int i = 0; i < 300; ++i) long300.append(double(i % 10) / 9.0);
  const QList<int> levels = levelsFromWaveform(long300);
  ASSERT_EQ(levels.size(), 128);
  for (int i = 0; i < 128; ++i) {
    // Level i comes from sample i * 300 / 128, rounded down: level 1 reads sample 2 and level 127
    // reads sample 297.
    EXPECT_EQ(levels[i], int(std::lround(long300[(i * 300) / 128] * 31))) << i;
  }
  EXPECT_EQ(levelsFromWaveform(QList<double>(40, 0.5)).size(), 40);
  EXPECT_EQ(levelsFromWaveform({}), QList<int>{0});
  // Values are first held between 0 and 1 and then scaled to 0 to 31; 0.5 gives 15.5, which rounds
  // to 16.
  EXPECT_EQ(levelsFromWaveform({-1.0, 2.0, 0.5}), (QList<int>{0, 31, 16}));
}

TEST(MediaWireTest, UploadAnswersAreReadLeniently) {
  const CreateMediaResponseDto answer = CreateMediaResponseDto::fromJson(
      Json{{"mediaId", "m1"},
           {"uploadUrl", "https://s/o"},
           {"headers", {{"content-type", "image/png"}, {"x-size", 12}}},
           {"poster", "not an object"}});
  // The answer names no method, so PUT is assumed. The numeric header and the malformed poster are
  // left out without failing the rest.
  EXPECT_EQ(answer.method, QStringLiteral("PUT"));
  EXPECT_EQ(answer.headers, (StringMap{{QStringLiteral("content-type"), QStringLiteral("image/png")}}));
  EXPECT_FALSE(answer.poster);
  // Tolerance ends here: a method that is present but not a string is an error, not a reason to
  // assume PUT.
  EXPECT_THROW(CreateMediaResponseDto::fromJson(Json{{"mediaId", "m1"}, {"uploadUrl", "u"}, {"method", 3}}),
               std::exception);
  EXPECT_FALSE(signedUrlFromDto(MediaUrlResponseDto{QStringLiteral("/relative/path"), std::nullopt, std::nullopt}));
  const auto signedUrl =
      signedUrlFromDto(MediaUrlResponseDto{QStringLiteral("https://s/o?sig=1"), QStringLiteral("::bad"), std::nullopt});
  ASSERT_TRUE(signedUrl);
  // A bad poster address costs only the poster; the main address stays usable.
  EXPECT_FALSE(signedUrl->posterUrl);
}

}  // namespace
}  // namespace talvio
