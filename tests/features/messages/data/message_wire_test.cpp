/*
 * Checks how JSON from the server is read into DTOs, how requests are written, and how odd numbers
 * are kept out of domain values. Reading has two levels of strictness: a wrong scalar in a record
 * raises an error naming its key, while a broken nested part or list entry is dropped and the rest
 * survives. A list that has entries but none readable is an error, so it cannot pass for an empty
 * one. Several tests hold a LogCapture while they parse and compare the running number of
 * warnings, which shows what was dropped silently and what was reported.
 */
#include "features/messages/data/api/dto/message_request_dtos.h"
#include "features/messages/data/api/dto/message_response_dto.h"
#include "features/messages/data/api/dto/pinned_message_dto.h"
#include "features/messages/data/api/dto/reaction_list_dto.h"
#include "features/messages/data/api/dto/shared_media_dto.h"
#include "features/messages/data/attachment_mappers.h"
#include "features/messages/data/message_mappers.h"
#include "support/json_expectations.h"
#include "support/log_capture.h"

#include <limits>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// The extra text goes straight before the closing brace, so it must be empty or begin with a
// comma. Both ids are already present, which lets each test add just the field it is about.
Json message(const char* extra = "") { return Json::parse(std::string(R"({"id":"m1","chatId":"c1")") + extra + "}"); }

// Counts the warnings about skipped parts captured so far. The figure is a running total, so the
// same number at a later check means that nothing more was reported in between.
int warnings(const LogCapture& log) {
  return static_cast<int>(
      log.matching(QStringLiteral("talvio.api"), 900, QStringLiteral("skipped an unreadable")).size());
}

// Wire values are compared with their exact case: types are upper case and statuses lower case, so
// "text" and "SENT" are both unknown. A value of the wrong type is unknown too, but an absent
// status stays nullopt, which keeps "not sent" apart from "not understood".
TEST(MessageWireTest, EnumerationsNeverFail) {
  EXPECT_EQ(MessageResponseDto::fromJson(message(R"(,"type":"text")")).type, MessageTypeDto::unknown);
  EXPECT_EQ(MessageResponseDto::fromJson(message(R"(,"type":"VOICE")")).type, MessageTypeDto::voice);
  EXPECT_EQ(MessageResponseDto::fromJson(message(R"(,"status":"SENT")")).status, MessageStatusDto::unknown);
  EXPECT_EQ(MessageResponseDto::fromJson(message(R"(,"status":3)")).status, MessageStatusDto::unknown);
  EXPECT_EQ(MessageResponseDto::fromJson(message()).status, std::nullopt);
  EXPECT_EQ(toString(MessageTypeDto::location), QStringLiteral("MessageTypeDto.location"));
}

TEST(MessageWireTest, StrictScalarsNameTheirKey) {
  // A real number without a fraction is accepted as an integer, so 41.0 reads as 41. The string
  // "41" in the cases below is refused.
  EXPECT_EQ(MessageResponseDto::fromJson(message(R"(,"seq":41.0)")).seq, 41);
  EXPECT_FALSE(MessageResponseDto::fromJson(message()).forwarded);
  struct Case {
    const char* extra;
    const char* key;
  };
  // Each case holds one value of the wrong type and the key the error must mention. Numbers and
  // strings are not turned into booleans, so 1 and "no" both fail.
  for (const Case& c :
       {Case{R"(,"seq":"41")", "seq"}, Case{R"(,"forwarded":"yes")", "forwarded"}, Case{R"(,"text":5)", "text"},
        Case{R"(,"deleted":1)", "deleted"}, Case{R"(,"played":"no")", "played"}, Case{R"(,"chatId":7)", "chatId"}}) {
    EXPECT_TRUE(raisesFieldError([&] { MessageResponseDto::fromJson(message(c.extra)); }, c.key)) << c.extra;
  }
  // The id is required: leaving it out is an error, not a default.
  EXPECT_TRUE(raisesFieldError([] { MessageResponseDto::fromJson(parseJson(R"({"chatId":"c1"})")); }, "id"));
}

// One record is filled with broken parts around a few good ones. Of the three media entries only
// f1 has an id and survives, with its size cut from 2048.9 to 2048. The first mention has no
// offset and is dropped alone.
TEST(MessageWireTest, NestedPartsCostOnlyThemselves) {
  LogCapture log;
  const auto dto = MessageResponseDto::fromJson(
      message(R"(,"sender":"u1","media":[42,{"kind":"IMAGE"},{"id":"f1","kind":"image","sizeBytes":2048.9}],)"
              R"("mentions":[{"userId":"u2","length":3},{"userId":"u3","offset":0,"length":2}],"systemEvent":[],)"
              R"("createdAt":5,"editedAt":"2024-05-01T12:20:30+02:00")"));
  EXPECT_EQ(dto.sender, std::nullopt);
  ASSERT_EQ(dto.media.size(), 1);
  EXPECT_EQ(dto.media[0].kind, MediaKindDto::unknown);
  EXPECT_EQ(dto.media[0].sizeBytes, 2048);
  EXPECT_EQ(dto.mentions, (QList<MentionDto>{{"u3", 0, 2}}));
  EXPECT_EQ(dto.systemEvent, std::nullopt);
  EXPECT_EQ(dto.createdAt, std::nullopt);
  // 12:20:30 at +02:00 is 10:20:30 UTC. Times are held in UTC and written back that way, with
  // milliseconds, so the original offset is not kept.
  EXPECT_EQ(dto.editedAt, QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC));
  EXPECT_EQ(dto.toJson()["editedAt"], "2024-05-01T10:20:30.000Z");
  // The two warnings are for the image without an id and the mention without an offset. The 42,
  // the string sender and the list given as system event are not objects, and those are passed
  // over without a warning.
  EXPECT_EQ(warnings(log), 2);
  EXPECT_TRUE(log.contains(QStringLiteral("talvio.api"), 900, QStringLiteral("skipped an unreadable MentionDto: ")));
  // The dropped mention contained u2. The warning may name the type that failed but must not
  // repeat the user's data.
  EXPECT_TRUE(log.nowhereContains(QStringLiteral("u2")));

  EXPECT_TRUE(MessageResponseDto::fromJson(message(R"(,"media":null)")).media.isEmpty());
  EXPECT_TRUE(MessageResponseDto::fromJson(message(R"(,"media":{})")).media.isEmpty());
  // A null or an object in place of the media list reads as empty and adds no warning, so the
  // total is still 2.
  EXPECT_EQ(warnings(log), 2);
}

// The record is read, written to text and read again. Entries lost in the first read, such as the
// "x" and null in the waveform, do not matter, because the two DTOs are compared and not the
// original JSON.
TEST(MessageWireTest, AFullRecordRoundTrips) {
  const auto dto = MessageResponseDto::fromJson(message(
      R"(,"seq":4,"type":"IMAGE","text":"t","sender":{"id":"u1","name":"Ann","avatar":"a"},)"
      R"("replyTo":{"id":"m0","seq":3,"type":"TEXT","textSnippet":"s","deleted":false},)"
      R"("media":[{"id":"f1","kind":"IMAGE","waveform":[1,"x",null,2.5],"expiresAt":"2024-01-01T00:00:00Z"}],)"
      R"("sticker":{"id":"s1","setId":"p1","url":"u"},"reactions":[{"emoji":"👍","count":2,"reactedByMe":true}],)"
      R"("location":{"latitude":1.5,"longitude":2},"forwarded":true,"forwardedFrom":{"id":"u9"},)"
      R"("systemEvent":{"kind":"X","n":1},"deleted":false,"updatedAt":"2024-05-01T10:00:00Z","status":"read","played":true)"));
  EXPECT_EQ(dto.media[0].waveform, (QList<double>{1, 2.5}));
  // The system event is kept as raw JSON, so a field the reader has no member for, like `n`,
  // survives the round trip.
  EXPECT_EQ(dto.systemEvent->json().dump(), R"({"kind":"X","n":1})");
  EXPECT_EQ(dto.forwardedFrom, (ForwardedFromDto{"u9", ""}));
  const auto again = MessageResponseDto::fromJson(Json::parse(dto.toJson().dump()));
  EXPECT_EQ(again, dto);
  // Equal DTOs must hash alike, otherwise hashed containers would treat them as different.
  EXPECT_EQ(again.hash(), dto.hash());
  // The printed form leaves out the sender's name, so printing a DTO does not reveal it.
  EXPECT_FALSE(dto.toString().contains(QStringLiteral("Ann")));
}

// A member that is nullopt must be missing from the body, not written as null. The comparison is
// on the dumped text, so the order of the keys counts as well.
TEST(MessageWireTest, RequestBodiesLeaveOutWhatIsNone) {
  const SendMessageDto text{"c-1",        MessageTypeDto::text, QStringLiteral("hi"), std::nullopt,
                            std::nullopt, std::nullopt,         std::nullopt,         std::nullopt};
  EXPECT_EQ(text.toJson().dump(), R"({"clientMessageId":"c-1","type":"TEXT","text":"hi"})");
  // An empty mention list that is present is written as [], unlike the absent one above.
  // Coordinates are doubles, so 1 and 2 come out as 1.0 and 2.0.
  const SendMessageDto media{"c-2",        MessageTypeDto::image,           std::nullopt,         QStringList{"f1"},
                             std::nullopt, LocationDto{1, 2, std::nullopt}, QStringLiteral("m0"), QList<MentionDto>{}};
  EXPECT_EQ(
      media.toJson().dump(),
      R"({"clientMessageId":"c-2","type":"IMAGE","mediaIds":["f1"],"location":{"latitude":1.0,"longitude":2.0},"replyToId":"m0","mentions":[]})");
  EXPECT_EQ(EditMessageDto({"x", std::nullopt}).toJson().dump(), R"({"text":"x"})");
  EXPECT_EQ(ForwardMessageDto({{"a", "b"}, "c-3"}).toJson().dump(), R"({"chatIds":["a","b"],"clientMessageId":"c-3"})");
  EXPECT_EQ(MarkReadDto{7}.toJson().dump(), R"({"seq":7})");
}

TEST(MessageWireTest, ReactorsAndSharedMedia) {
  // An empty object is valid metadata and takes the defaults, here 0, 1, 0 and 1.
  const auto meta = PaginationMetaDto::fromJson(parseJson("{}"));
  EXPECT_EQ(meta, (PaginationMetaDto{0, 1, 0, 1}));
  LogCapture log;
  // The first reactor's user is a string, so the whole reaction is dropped; the second has no name
  // and stays with an empty one. The unreadable total costs the metadata but not the list. That
  // makes two warnings, one for the reaction and one for the metadata.
  const auto reactors = ReactionListResponseDto::fromJson(
      parseJson(R"({"data":[{"user":"u1","emoji":"👍"},{"user":{"id":"u2"},"emoji":"👍"}],"meta":{"total":"x"}})"));
  EXPECT_EQ(reactors.data.size(), 1);
  EXPECT_EQ(reactors.data[0].user.name, QString());
  EXPECT_EQ(reactors.meta, std::nullopt);
  EXPECT_EQ(warnings(log), 2);

  const auto shared = SharedMediaPageDto::fromJson(
      parseJson(R"({"data":[{"messageId":"m1","media":{"id":"f1"}},{"messageId":"m2","media":{"kind":"IMAGE"}}]})"));
  EXPECT_EQ(shared.data.size(), 1);
  // The cursor is strict, unlike the entries: a number there fails the whole page.
  EXPECT_TRUE(raisesFieldError([] { SharedMediaPageDto::fromJson(parseJson(R"({"nextCursor":1})")); }, "nextCursor"));
}

// A page of pins may be a bare list or sit under "data" or "pins", and a null "data" does not hide
// "pins". An empty list is a valid answer, but a missing list, or entries of which none can be
// read, is an error.
TEST(MessageWireTest, PinPages) {
  const char* pin = R"({"message":{"id":"m1","chatId":"c1"},"pinnedAt":"2024-05-01T10:00:00Z","pinnedById":"u1"})";
  EXPECT_EQ(readPinPage(Json::parse(std::string("[") + pin + "]")).size(), 1);
  EXPECT_EQ(readPinPage(Json::parse(std::string(R"({"data":[)") + pin + "]}")).size(), 1);
  EXPECT_EQ(readPinPage(Json::parse(std::string(R"({"data":null,"pins":[)") + pin + "]}")).size(), 1);
  EXPECT_TRUE(readPinPage(parseJson("[]")).isEmpty());
  EXPECT_TRUE(raisesFormatError([] { readPinPage(parseJson(R"({"items":[]})")); }, "expected a list of pins"));
  EXPECT_TRUE(
      raisesFormatError([] { readPinPage(parseJson(R"([{"message":{"chatId":"c"}}])")); }, "no pin could be read"));

  // In the flat form the message's own fields stand next to `pinnedBy`, with no `message` object
  // around them. An object there gives both the id and the name of the person who pinned.
  const auto flat = readPinPage(parseJson(R"([{"pinnedBy":{"id":"u2","name":"Ann"},"id":"m1","text":"t"}])"));
  ASSERT_EQ(flat.size(), 1);
  EXPECT_EQ(flat[0].message.id, QStringLiteral("m1"));
  EXPECT_EQ(flat[0].pinnedById, QStringLiteral("u2"));
  EXPECT_EQ(flat[0].pinnedByName, QStringLiteral("Ann"));
  // A plain string in `pinnedBy` is taken as the id, and the name stays unknown.
  const auto byId = PinnedMessageDto::tryParse(parseJson(R"({"message":{"id":"m1"},"pinnedBy":"u3"})"));
  EXPECT_EQ(byId->pinnedById, QStringLiteral("u3"));
  EXPECT_EQ(byId->pinnedByName, std::nullopt);
}

// An empty page is fine, but a page whose entries all fail raises an error, so a changed format
// does not look like an empty chat. One readable message is enough to keep the page.
TEST(LenientJsonTest, PagesAndLists) {
  LogCapture log;
  EXPECT_TRUE(raisesFormatError([] { readMessagePage(parseJson("{}")); }, "expected a JSON list"));
  EXPECT_TRUE(readMessagePage(parseJson("[]")).isEmpty());
  EXPECT_TRUE(raisesFormatError([] { readMessagePage(parseJson("[1,2]")); }, "no item of the list could be read"));
  EXPECT_EQ(readMessagePage(parseJson(R"([{"chatId":"c"},{"id":"m1"}])")).size(), 1);
  // The single warning is for the message without an id. The numbers in [1,2] were not objects and
  // added none.
  EXPECT_EQ(warnings(log), 1);

  // None of these values is an object, so each gives nullopt without a warning. The loop after it
  // does the same for values that are not lists, and the total stays at 1.
  for (const char* value : {"null", "\"x\"", "[1]"}) {
    EXPECT_EQ(tryParseDto<MentionDto>(Json::parse(value)), std::nullopt);
  }
  for (const char* value : {"{}", "\"x\"", "null"}) {
    EXPECT_TRUE(parseDtoList<MentionDto>(Json::parse(value)).isEmpty());
  }
  EXPECT_EQ(warnings(log), 1);
}

// The last argument is how many items the caller managed to read. It is an error when the list has
// items and that count is 0; an empty list with 0, or two items with 1 read, passes.
TEST(LenientJsonTest, RequireReadableList) {
  EXPECT_NO_THROW(requireReadableList(parseJson(R"({"data":[]})"), "data", 0));
  EXPECT_NO_THROW(requireReadableList(parseJson(R"({"data":[{},{}]})"), "data", 1));
  EXPECT_TRUE(raisesFormatError([] { requireReadableList(parseJson(R"({"data":[{}]})"), "data", 0); },
                                "no item of \"data\" could be read"));
  // A missing key and a null are both reported as a missing list, not as an empty one.
  for (const char* answer : {"{}", R"({"data":null})"}) {
    EXPECT_TRUE(raisesFormatError([&] { requireReadableList(Json::parse(answer), "data", 0); },
                                  "expected a JSON list in \"data\""));
  }
}

// The extended and basic ISO forms and an explicit offset all lead to the same UTC instant.
// Numbers and free words give nullopt instead of an error.
TEST(LenientJsonTest, Times) {
  const QDateTime instant(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC);
  EXPECT_EQ(LenientTimeConverter::fromJson("2024-05-01T10:20:30Z"), instant);
  EXPECT_EQ(LenientTimeConverter::fromJson("2024-05-01T12:20:30+02:00"), instant);
  EXPECT_EQ(LenientTimeConverter::fromJson("20240501T122030+0200"), instant);
  EXPECT_EQ(LenientTimeConverter::fromJson(5), std::nullopt);
  EXPECT_EQ(LenientTimeConverter::fromJson("yesterday"), std::nullopt);
  // A date alone means midnight in the local time zone, so the expected value is computed on the
  // machine running the test and not written as a constant.
  EXPECT_EQ(LenientTimeConverter::fromJson("2024-05-01"),
            QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime).toUTC());
  EXPECT_EQ(LenientTimeConverter::toJson(instant), QStringLiteral("2024-05-01T10:20:30.000Z"));
  EXPECT_EQ(LenientTimeConverter::toJson(std::nullopt), std::nullopt);
}

TEST(MessageWireTest, NumbersFromOtherUsersAreCheckedBeforeAnyArithmetic) {
  using std::chrono::microseconds;
  // The name labels failures, `item` holds the numbers as received, and the rest is what the
  // attachment must contain. An unusable size becomes 0, while an unusable side or length becomes
  // nullopt.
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
  // Waveform levels are clamped to the drawable range.
  EXPECT_EQ(waveformFromLevels(QList<double>{0, 31, 40}), (QList<double>{0.0, 1.0, 1.0}));
  // The values sit around the limits. A size of 0 is kept but a side of 0 is not, and 2^31 is fine
  // as a size but not as a width. A week is 604800 seconds, so 604801 gives no duration.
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
    // The cases are const, so the id and kind a media record needs are added to a copy. The object
    // goes to the reader without passing through text, because JSON text has no way to write
    // infinity.
    Json item = c.item;
    item["id"] = "m1";
    item["kind"] = "VIDEO";
    std::optional<Attachment> read;
    try {
      read = attachmentFromMedia(MediaResponseDto::fromJson(item));
    } catch (const std::exception&) {
      // A number the reader cannot take makes the item unreadable: also safe.
    }
    // Just these two cases may be unreadable as a whole. If another one throws, the name check
    // fails, so the catch above cannot hide a new error.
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
    // The location goes through the full message mapping, not a helper for coordinates. A dropped
    // message and one with other content both come back as nullopt. The content is returned as a
    // copy, since `place` points into the local message.
    Json sent{{"id", "m1"},       {"chatId", "chat-anna"},       {"senderId", "user-anna"},
              {"type", "LOCATION"}, {"createdAt", "2026-01-05T09:00:00Z"}, {"location", location}};
    const std::optional<Message> read = messageFromDto(MessageResponseDto::fromJson(sent), QStringLiteral("chat-anna"));
    if (!read) return std::nullopt;
    const auto* place = read->content.as<LocationContent>();
    return place ? std::optional<LocationContent>(*place) : std::nullopt;
  };
  const auto phnomPenh = locationOf(Json{{"latitude", 11.5564}, {"longitude", 104.9282}, {"accuracyMeters", 12}});
  ASSERT_TRUE(phnomPenh);
  EXPECT_EQ(phnomPenh->accuracyMeters, 12);
  // Latitude ends at 90 and longitude at -180, so 91 and -180.5 are just outside; the huge values
  // are far beyond both.
  for (const Json& off : {Json{{"latitude", 91}, {"longitude", 0}}, Json{{"latitude", 0}, {"longitude", -180.5}},
                          Json{{"latitude", huge}, {"longitude", huge}}, Json{{"latitude", -huge}, {"longitude", 1}}}) {
    EXPECT_FALSE(locationOf(off)) << off.dump();
  }
  // A bad accuracy costs only itself: the place is still returned, which the `->` here relies on.
  EXPECT_EQ(locationOf(Json{{"latitude", 1}, {"longitude", 2}, {"accuracyMeters", -3}})->accuracyMeters, std::nullopt);
  EXPECT_EQ(locationOf(Json{{"latitude", 1}, {"longitude", 2}, {"accuracyMeters", huge}})->accuracyMeters,
            std::nullopt);
}

}  // namespace
}  // namespace talvio
