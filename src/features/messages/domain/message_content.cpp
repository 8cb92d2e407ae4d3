#include "features/messages/domain/message_content.h"

#include "core/domain/message_text.h"
#include "core/utils/json/strict_json.h"
#include "features/messages/domain/duration_milliseconds.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace talvio {

namespace {

constexpr std::array<const char*, 10> kMessageContentTags{"text",  "image",   "video",    "album",    "file",
                                            "voice", "sticker", "location", "call_log", "system"};
constexpr std::array<const char*, 10> kMessageContentVariantNames{"text",  "image",   "video",    "album",   "file",
                                                    "voice", "sticker", "location", "callLog", "system"};

bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

std::optional<QString> keptCaption(const std::optional<QString>& caption) {
  if (!caption || isBlank(*caption)) return std::nullopt;
  return caption;
}

bool fits(const std::optional<QString>& text) { return !text || messageTextLength(*text) <= kMessageTextLimit; }

// Image, video and file contents share their shape.
template <class C>
C captioned(const StrictJson& read) {
  return C{read.nested("attachment", Attachment::fromJson), read.optionalString("caption")};
}

template <class C>
void writeCaptioned(Json& json, const C& content) {
  json["attachment"] = content.attachment.toJson();
  if (content.caption) json["caption"] = content.caption->toStdString();
}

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
    if (c.duration) json["durationMs"] = DurationMillisecondsConverter::toJson(*c.duration);
  }
  void operator()(const SystemContent& c) const { json["event"] = c.event.toJson(); }
};

VoiceContent readVoice(const StrictJson& read) {
  VoiceContent voice;
  voice.attachment = read.nested("attachment", Attachment::fromJson);
  voice.duration = DurationMillisecondsConverter::fromJson(read.integer("durationMs"));
  for (const auto& level : read.array("waveform")) {
    if (!level.is_number()) read.fail("waveform", QStringLiteral("expected numbers"));
    voice.waveform.append(level.get<double>());
  }
  return voice;
}

CallLogContent readCallLog(const StrictJson& read) {
  const auto media = callMediaFromName(read.string("media"));
  if (!media) read.fail("media", QStringLiteral("unknown call media"));
  const auto result = callResultFromName(read.string("result"));
  if (!result) read.fail("result", QStringLiteral("unknown call result"));
  CallLogContent log{*media, *result, std::nullopt};
  if (const auto ms = read.optionalInteger("durationMs")) log.duration = DurationMillisecondsConverter::fromJson(*ms);
  return log;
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
  return albumContentOf(kept, caption);
}

std::optional<MessageContent> albumContentOf(const QList<Attachment>& items, const std::optional<QString>& caption) {
  const auto kept = keptCaption(caption);
  if (items.isEmpty()) return std::nullopt;
  if (items.size() == 1) {
    if (items.front().isVideo()) return VideoContent{items.front(), kept};
    return ImageContent{items.front(), kept};
  }
  return AlbumContent{items, kept};
}

std::optional<QString> MessageContent::searchableText() const {
  if (const auto* text = as<TextContent>()) return text->text;
  if (const auto* image = as<ImageContent>()) return image->caption;
  if (const auto* video = as<VideoContent>()) return video->caption;
  if (const auto* album = as<AlbumContent>()) return album->caption;
  if (const auto* file = as<FileContent>()) {
    if (file->caption) return file->attachment.fileName + QLatin1Char('\n') + *file->caption;
    return file->attachment.fileName;
  }
  return std::nullopt;
}

bool MessageContent::isSendable() const {
  if (is<CallLogContent>() || is<SystemContent>()) return false;
  if (const auto* album = as<AlbumContent>()) {
    if (album->items.size() < 2 || album->items.size() > 10) return false;
    return std::all_of(album->items.begin(), album->items.end(),
                       [](const Attachment& item) { return item.isImage() || item.isVideo(); });
  }
  return true;
}

bool MessageContent::fitsLengthLimit() const {
  if (const auto* text = as<TextContent>()) return fits(text->text);
  if (const auto* image = as<ImageContent>()) return fits(image->caption);
  if (const auto* video = as<VideoContent>()) return fits(video->caption);
  if (const auto* album = as<AlbumContent>()) return fits(album->caption);
  if (const auto* file = as<FileContent>()) return fits(file->caption);
  return true;
}

std::optional<MessageContent> MessageContent::withEditedText(const QString& text) const {
  const bool blank = isBlank(text);
  const std::optional<QString> caption = blank ? std::nullopt : std::optional<QString>(text);
  if (is<TextContent>()) {
    if (blank) return std::nullopt;
    return TextContent{text};
  }
  if (const auto* image = as<ImageContent>()) return ImageContent{image->attachment, caption};
  if (const auto* video = as<VideoContent>()) return VideoContent{video->attachment, caption};
  if (const auto* album = as<AlbumContent>()) return AlbumContent{album->items, caption};
  if (const auto* file = as<FileContent>()) return FileContent{file->attachment, caption};
  return std::nullopt;
}

bool MessageContent::isVoiceWithoutLength() const {
  const auto* voice = as<VoiceContent>();
  return voice && voice->duration <= std::chrono::microseconds::zero();
}

MessageContent MessageContent::withVoiceLengthOf(const MessageContent& known) const {
  if (!isVoiceWithoutLength()) return *this;
  const auto* other = known.as<VoiceContent>();
  if (!other || known.isVoiceWithoutLength()) return *this;
  const auto& own = std::get<VoiceContent>(variant_);
  VoiceContent result{own.attachment, other->duration, own.waveform.isEmpty() ? other->waveform : own.waveform};
  if (!own.attachment.duration || *own.attachment.duration < std::chrono::microseconds(1)) {
    result.attachment = own.attachment.withDuration(other->duration);
  }
  return result;
}

QList<Attachment> MessageContent::attachments() const {
  if (const auto* album = as<AlbumContent>()) return album->items;
  if (const auto* image = as<ImageContent>()) return {image->attachment};
  if (const auto* video = as<VideoContent>()) return {video->attachment};
  if (const auto* file = as<FileContent>()) return {file->attachment};
  if (const auto* voice = as<VoiceContent>()) return {voice->attachment};
  return {};
}

QString MessageContent::tag() const { return QString::fromLatin1(kMessageContentTags[variant_.index()]); }

QString MessageContent::toString() const {
  return QStringLiteral("MessageContent.%1()").arg(QString::fromLatin1(kMessageContentVariantNames[variant_.index()]));
}

Json MessageContent::toJson() const {
  Json json = Json::object();
  std::visit(Writer{json}, variant_);
  json["type"] = tag().toStdString();
  return json;
}

MessageContent MessageContent::fromJson(const Json& json) {
  const StrictJson read(json, "MessageContent");
  const Json* type = read.find("type");
  const QString tag = type && type->is_string() ? QString::fromStdString(type->get<std::string>()) : QString();
  if (tag == QLatin1String("text")) return TextContent{read.string("text")};
  if (tag == QLatin1String("image")) return captioned<ImageContent>(read);
  if (tag == QLatin1String("video")) return captioned<VideoContent>(read);
  if (tag == QLatin1String("album")) {
    AlbumContent album;
    for (const auto& item : read.array("items")) album.items.append(Attachment::fromJson(item));
    album.caption = read.optionalString("caption");
    return album;
  }
  if (tag == QLatin1String("file")) return captioned<FileContent>(read);
  if (tag == QLatin1String("voice")) return readVoice(read);
  if (tag == QLatin1String("sticker")) {
    StickerContent sticker;
    sticker.packId = read.string("packId");
    sticker.stickerId = read.string("stickerId");
    sticker.imageUrl = read.string("imageUrl");
    sticker.altText = read.optionalString("altText");
    return sticker;
  }
  if (tag == QLatin1String("location")) {
    LocationContent location;
    location.latitude = read.real("latitude");
    location.longitude = read.real("longitude");
    location.accuracyMeters = read.optionalReal("accuracyMeters");
    return location;
  }
  if (tag == QLatin1String("call_log")) return readCallLog(read);
  if (tag == QLatin1String("system")) return SystemContent{read.nested("event", SystemEvent::fromJson)};
  throwInvalidUnionType("MessageContent", json);
}

std::size_t MessageContent::hash() const { return std::hash<std::string>{}(toJson().dump()); }

}  // namespace talvio
