/*
 * Converts message contents to and from JSON and answers the questions that depend on a content's
 * kind, such as its text, its attachments and whether it may be sent. When writing, Writer adds
 * the keys of the held alternative and toJson adds the tag; when reading, fromJson takes the tag
 * and readTaggedContent passes the object to the matching readContentKind overload. Both
 * directions look names up by position in the variant, so the name arrays must follow its order.
 * Contents are never changed in place: an edit, an album removal or a filled-in voice length comes
 * back as a new value.
 */
#include "features/messages/domain/message_content.h"

#include "core/domain/message_text.h"
#include "core/utils/json/strict_json.h"
#include "features/messages/domain/duration_milliseconds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>
#include <nlohmann/json.hpp>

namespace talvio {

namespace {

constexpr std::size_t kMessageContentKinds = std::variant_size_v<MessageContent::Variant>;
// By the variant's order: a kind added there without its names here stops the build.
constexpr std::array<const char*, kMessageContentKinds> kMessageContentTags{
    "text", "image", "video", "album", "file", "voice", "sticker", "location", "call_log", "system"};
// Differs from the tags only for call logs: "callLog" in toString, "call_log" in JSON.
constexpr std::array<const char*, kMessageContentKinds> kMessageContentVariantNames{
    "text", "image", "video", "album", "file", "voice", "sticker", "location", "callLog", "system"};
// An array given fewer names than its size is filled up with null pointers, and this finds them:
// an eleventh kind without a name would leave element 10 null. It proves presence, not order, so
// two swapped names would still build and label the wrong kinds.
constexpr bool messageContentNamesComplete(const std::array<const char*, kMessageContentKinds>& names) {
  for (const char* name : names) {
    if (!name) return false;
  }
  return true;
}
static_assert(messageContentNamesComplete(kMessageContentTags) &&
                  messageContentNamesComplete(kMessageContentVariantNames),
              "every kind has its tag and its variant name");

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Trimming serves only the test: " hi " is kept with its spaces, while "  " becomes no caption.
std::optional<QString> keptCaption(const std::optional<QString>& caption) {
  if (!caption || isBlank(*caption)) return std::nullopt;
  return caption;
}

// An absent text fits, and so does one of exactly kMessageTextLimit.
bool fits(const std::optional<QString>& text) { return !text || messageTextLength(*text) <= kMessageTextLimit; }

// Image, video and file contents share their shape.
template <class C>
C captioned(const StrictJson& read) {
  // Filled by position, so C must declare its attachment first and its caption second.
  return C{read.nested("attachment", Attachment::fromJson), read.optionalString("caption")};
}

template <class C>
void writeCaptioned(Json& json, const C& content) {
  json["attachment"] = content.attachment.toJson();
  if (content.caption) json["caption"] = content.caption->toStdString();
}

// Writes into the caller's object through a reference and leaves "type" to toJson. A kind without
// an overload here does not compile, because std::visit needs one for each alternative.
struct Writer {
  Json& json;
  void operator()(const TextContent& c) const { json["text"] = c.text.toStdString(); }
  void operator()(const ImageContent& c) const { writeCaptioned(json, c); }
  void operator()(const VideoContent& c) const { writeCaptioned(json, c); }
  void operator()(const FileContent& c) const { writeCaptioned(json, c); }
  void operator()(const AlbumContent& c) const {
    Json items = Json::array();
    for (const auto& item : c.items) items.push_back(item.toJson());
    json["items"] = std::move(items);
    if (c.caption) json["caption"] = c.caption->toStdString();
  }
  void operator()(const VoiceContent& c) const {
    json["attachment"] = c.attachment.toJson();
    json["durationMs"] = DurationMillisecondsConverter::toJson(c.duration);
    Json levels = Json::array();
    for (double level : c.waveform) levels.push_back(level);
    // Written even when empty, since the reader asks for "waveform" without an optional form.
    json["waveform"] = std::move(levels);
  }
  void operator()(const StickerContent& c) const {
    json["packId"] = c.packId.toStdString();
    json["stickerId"] = c.stickerId.toStdString();
    json["imageUrl"] = c.imageUrl.toStdString();
    if (c.altText) json["altText"] = c.altText->toStdString();
  }
  void operator()(const LocationContent& c) const {
    json["latitude"] = c.latitude;
    json["longitude"] = c.longitude;
    if (c.accuracyMeters) json["accuracyMeters"] = *c.accuracyMeters;
  }
  void operator()(const CallLogContent& c) const {
    json["media"] = nameOf(c.media).toStdString();
    json["result"] = nameOf(c.result).toStdString();
    // Tests presence, not length: a duration of zero is still written, and only an unset one
    // leaves the key out.
    if (c.duration) json["durationMs"] = DurationMillisecondsConverter::toJson(*c.duration);
  }
  void operator()(const SystemContent& c) const { json["event"] = c.event.toJson(); }
};

// One reader per kind, chosen by the kind's tag.
template <class C>
using ContentKindTag = std::type_identity<C>;

// The tag argument carries no data. It picks the overload, which the return type alone could not
// do.
TextContent readContentKind(ContentKindTag<TextContent>, const StrictJson& read) { return TextContent{read.string("text")}; }
ImageContent readContentKind(ContentKindTag<ImageContent>, const StrictJson& read) { return captioned<ImageContent>(read); }
VideoContent readContentKind(ContentKindTag<VideoContent>, const StrictJson& read) { return captioned<VideoContent>(read); }
FileContent readContentKind(ContentKindTag<FileContent>, const StrictJson& read) { return captioned<FileContent>(read); }

AlbumContent readContentKind(ContentKindTag<AlbumContent>, const StrictJson& read) {
  AlbumContent album;
  // The number of items is not checked here: an album stored with one item stays an album, and the
  // range of 2 to 10 is applied by isSendable.
  for (const auto& item : read.array("items")) album.items.append(Attachment::fromJson(item));
  album.caption = read.optionalString("caption");
  return album;
}

VoiceContent readContentKind(ContentKindTag<VoiceContent>, const StrictJson& read) {
  VoiceContent voice;
  voice.attachment = read.nested("attachment", Attachment::fromJson);
  voice.duration = DurationMillisecondsConverter::fromJson(read.integer("durationMs"));
  for (const auto& level : read.array("waveform")) {
    // Integers pass as well as fractions, so 1 is read as 1.0. The check comes before get<double>,
    // which would otherwise throw the JSON library's own error for a string, without naming the
    // field.
    if (!level.is_number()) read.fail("waveform", QStringLiteral("expected numbers"));
    voice.waveform.append(level.get<double>());
  }
  return voice;
}

StickerContent readContentKind(ContentKindTag<StickerContent>, const StrictJson& read) {
  StickerContent sticker;
  sticker.packId = read.string("packId");
  sticker.stickerId = read.string("stickerId");
  sticker.imageUrl = read.string("imageUrl");
  sticker.altText = read.optionalString("altText");
  return sticker;
}

LocationContent readContentKind(ContentKindTag<LocationContent>, const StrictJson& read) {
  LocationContent location;
  location.latitude = read.real("latitude");
  location.longitude = read.real("longitude");
  location.accuracyMeters = read.optionalReal("accuracyMeters");
  return location;
}

CallLogContent readContentKind(ContentKindTag<CallLogContent>, const StrictJson& read) {
  // Both names are looked up before the log is built, and the dereferences below rely on read.fail
  // not returning.
  const auto media = callMediaFromName(read.string("media"));
  if (!media) read.fail("media", QStringLiteral("unknown call media"));
  const auto result = callResultFromName(read.string("result"));
  if (!result) read.fail("result", QStringLiteral("unknown call result"));
  CallLogContent log{*media, *result, std::nullopt};
  if (const auto ms = read.optionalInteger("durationMs")) log.duration = DurationMillisecondsConverter::fromJson(*ms);
  return log;
}

SystemContent readContentKind(ContentKindTag<SystemContent>, const StrictJson& read) {
  return SystemContent{read.nested("event", SystemEvent::fromJson)};
}

// Compares the tag with each kind's in turn; || stops at the first match, and the comma with true
// makes the assignment count as one. For "image", index 0 fails, index 1 reads an ImageContent,
// and the rest are skipped. With no match the result stays empty, which fromJson turns into an
// error; an error raised inside a reader passes straight through.
template <std::size_t... I>
std::optional<MessageContent> readTaggedContent(const QString& tag, const StrictJson& read,
                                                std::index_sequence<I...>) {
  std::optional<MessageContent> content;
  (void)((tag == QLatin1String(kMessageContentTags[I]) &&
          (content = readContentKind(ContentKindTag<std::variant_alternative_t<I, MessageContent::Variant>>{}, read), true)) ||
         ...);
  return content;
}

}  // namespace

int AlbumContent::videoCount() const {
  return static_cast<int>(std::count_if(items.begin(), items.end(), [](const auto& a) { return a.isVideo(); }));
}

int AlbumContent::photoCount() const { return static_cast<int>(items.size()) - videoCount(); }

std::optional<MessageContent> AlbumContent::without(const QSet<QString>& ids) const {
  QList<Attachment> kept;
  for (const auto& item : items) {
    if (!ids.contains(item.id)) kept.append(item);
  }
  // Going through albumContentOf lets the kind change: three items less two give an image or video
  // content, and removing them all gives none. Ids that match no item have no effect.
  return albumContentOf(kept, caption);
}

std::optional<MessageContent> albumContentOf(const QList<Attachment>& items, const std::optional<QString>& caption) {
  const auto kept = keptCaption(caption);
  if (items.isEmpty()) return std::nullopt;
  if (items.size() == 1) {
    if (items.front().isVideo()) return VideoContent{items.front(), kept};
    return ImageContent{items.front(), kept};
  }
  // There is no upper limit here: twelve items still make an album, which isSendable then refuses.
  return AlbumContent{items, kept};
}

std::optional<QString> MessageContent::searchableText() const {
  return visit(Overloaded{
      [](const TextContent& c) -> std::optional<QString> { return c.text; },
      [](const OneOf<ImageContent, VideoContent, AlbumContent> auto& c) { return c.caption; },
      [](const FileContent& c) -> std::optional<QString> {
        // A file "report.pdf" captioned "draft" gives "report.pdf", a line feed and "draft".
        if (c.caption) return c.attachment.fileName + QLatin1Char('\n') + *c.caption;
        return c.attachment.fileName;
      },
      [](const OneOf<VoiceContent, StickerContent, LocationContent, CallLogContent, SystemContent> auto&) {
        return std::optional<QString>();
      },
  });
}

// Differs from searchableText only for files: "report.pdf" without a caption is found by its name
// but has no own text.
std::optional<QString> MessageContent::ownText() const {
  return visit(Overloaded{
      [](const TextContent& c) -> std::optional<QString> { return c.text; },
      [](const OneOf<ImageContent, VideoContent, AlbumContent, FileContent> auto& c) { return c.caption; },
      [](const OneOf<VoiceContent, StickerContent, LocationContent, CallLogContent, SystemContent> auto&) {
        return std::optional<QString>();
      },
  });
}

bool MessageContent::isEventLine() const {
  return visit(Overloaded{
      [](const OneOf<CallLogContent, SystemContent> auto&) { return true; },
      [](const OneOf<TextContent, ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent, StickerContent,
                     LocationContent> auto&) { return false; },
  });
}

// Judges the kind and, for albums, the items. A blank or overlong text still gives true here;
// isBlankText and fitsLengthLimit answer those separately.
bool MessageContent::isSendable() const {
  return visit(Overloaded{
      [](const AlbumContent& album) {
        // Both ends are allowed: 2 and 10 pass, 1 and 11 do not. The lower bound also matters for
        // an empty album, for which all_of would give true.
        if (album.items.size() < 2 || album.items.size() > 10) return false;
        return std::all_of(album.items.begin(), album.items.end(),
                           [](const Attachment& item) { return item.isImage() || item.isVideo(); });
      },
      [](const OneOf<CallLogContent, SystemContent> auto&) { return false; },
      [](const OneOf<TextContent, ImageContent, VideoContent, FileContent, VoiceContent, StickerContent,
                     LocationContent> auto&) { return true; },
  });
}

bool MessageContent::isBlankText() const {
  return visit(Overloaded{
      [](const TextContent& c) { return isBlank(c.text); },
      [](const OneOf<ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent, StickerContent,
                     LocationContent, CallLogContent, SystemContent> auto&) { return false; },
  });
}

// For files only the caption is measured, not the file name.
bool MessageContent::fitsLengthLimit() const {
  return visit(Overloaded{
      [](const TextContent& c) { return fits(c.text); },
      [](const OneOf<ImageContent, VideoContent, AlbumContent, FileContent> auto& c) { return fits(c.caption); },
      [](const OneOf<VoiceContent, StickerContent, LocationContent, CallLogContent, SystemContent> auto&) {
        return true;
      },
  });
}

std::optional<MessageContent> MessageContent::withEditedText(const QString& text) const {
  // Blank has two outcomes: for "  " a text gives no content at all, while an image gives a
  // content whose caption is unset. Callers must not confuse the two. The length is not checked
  // here.
  const bool blank = isBlank(text);
  const std::optional<QString> caption = blank ? std::nullopt : std::optional<QString>(text);
  return visit(Overloaded{
      [&](const TextContent&) -> std::optional<MessageContent> {
        if (blank) return std::nullopt;
        return TextContent{text};
      },
      [&](const ImageContent& c) -> std::optional<MessageContent> { return ImageContent{c.attachment, caption}; },
      [&](const VideoContent& c) -> std::optional<MessageContent> { return VideoContent{c.attachment, caption}; },
      [&](const AlbumContent& c) -> std::optional<MessageContent> { return AlbumContent{c.items, caption}; },
      [&](const FileContent& c) -> std::optional<MessageContent> { return FileContent{c.attachment, caption}; },
      [](const OneOf<VoiceContent, StickerContent, LocationContent, CallLogContent, SystemContent> auto&) {
        return std::optional<MessageContent>();
      },
  });
}

bool MessageContent::isVoiceWithoutLength() const {
  const auto* voice = as<VoiceContent>();
  // Anything from one microsecond up counts as a length.
  return voice && voice->duration <= std::chrono::microseconds::zero();
}

MessageContent MessageContent::withVoiceLengthOf(const MessageContent& known) const {
  if (!isVoiceWithoutLength()) return *this;
  const auto* other = known.as<VoiceContent>();
  // A known content without a length is passed over, as it has nothing to give.
  if (!other || known.isVoiceWithoutLength()) return *this;
  // std::get cannot throw here, because the first check has already returned for every kind but
  // voice.
  const auto& own = std::get<VoiceContent>(variant_);
  VoiceContent result{own.attachment, other->duration, own.waveform.isEmpty() ? other->waveform : own.waveform};
  // The attachment keeps its own duration if that is at least one microsecond. With a known length
  // of 4 s, an attachment at 0 or unset becomes 4 s, while one at 3.9 s stays, although the
  // content itself takes 4 s.
  if (!own.attachment.duration || *own.attachment.duration < std::chrono::microseconds(1)) {
    result.attachment = own.attachment.withDuration(other->duration);
  }
  return result;
}

QList<Attachment> MessageContent::attachments() const {
  return visit(Overloaded{
      [](const AlbumContent& c) { return c.items; },
      [](const OneOf<ImageContent, VideoContent, FileContent, VoiceContent> auto& c) {
        return QList<Attachment>{c.attachment};
      },
      [](const OneOf<TextContent, StickerContent, LocationContent, CallLogContent, SystemContent> auto&) {
        return QList<Attachment>();
      },
  });
}

QString MessageContent::tag() const { return QString::fromLatin1(kMessageContentTags[variant_.index()]); }

QString MessageContent::toString() const {
  return QStringLiteral("MessageContent.%1()").arg(QString::fromLatin1(kMessageContentVariantNames[variant_.index()]));
}

Json MessageContent::toJson() const {
  Json json = Json::object();
  std::visit(Writer{json}, variant_);
  // No key added by Writer is named "type", so this overwrites nothing.
  json["type"] = tag().toStdString();
  return json;
}

MessageContent MessageContent::fromJson(const Json& json) {
  const StrictJson read(json, "MessageContent");
  // Looked up with find so that a missing or non-string "type" takes the same path as an unknown
  // tag: it equals none of the tags and ends in throwInvalidUnionType.
  const Json* type = read.find("type");
  const QString tag = type && type->is_string() ? QString::fromStdString(type->get<std::string>()) : QString();
  if (auto content = readTaggedContent(tag, read, std::make_index_sequence<kMessageContentKinds>())) {
    return std::move(*content);
  }
  throwInvalidUnionType("MessageContent", json);
}

// Hashes the serialised text, so the cost grows with the content. As "type" is part of that text,
// an image and a video with the same attachment and caption are told apart.
std::size_t MessageContent::hash() const { return std::hash<std::string>{}(toJson().dump()); }

// The limits themselves count as valid: 90 and -180 pass, 90.5 and NaN do not.
bool isPlaceOnEarth(double latitude, double longitude) {
  return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90 &&
         std::fabs(longitude) <= 180;
}

}  // namespace talvio
