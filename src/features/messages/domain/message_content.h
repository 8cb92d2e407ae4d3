#pragma once

#include "core/utils/json/json.h"
#include "core/utils/overloaded.h"
#include "core/domain/call_media.h"
#include "features/messages/domain/attachment.h"
#include "features/messages/domain/system_event.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace talvio {

class MessageContent;

struct TextContent {
  QString text;
  bool operator==(const TextContent&) const = default;
};
struct ImageContent {
  Attachment attachment;
  std::optional<QString> caption;
  bool operator==(const ImageContent&) const = default;
};
struct VideoContent {
  Attachment attachment;
  std::optional<QString> caption;
  bool operator==(const VideoContent&) const = default;
};
struct AlbumContent {
  QList<Attachment> items;
  std::optional<QString> caption;
  bool operator==(const AlbumContent&) const = default;

  // Items whose MIME type begins with "video/".
  int videoCount() const;
  // Every item that is not a video.
  int photoCount() const;
  bool isMixed() const { return photoCount() >= 1 && videoCount() >= 1; }
  // albumContentOf the items whose id is not in `ids`, with this caption.
  std::optional<MessageContent> without(const QSet<QString>& ids) const;
};
struct FileContent {
  Attachment attachment;
  std::optional<QString> caption;
  bool operator==(const FileContent&) const = default;
};
struct VoiceContent {
  Attachment attachment;
  std::chrono::microseconds duration{0};
  // Levels of the recording's waveform.
  QList<double> waveform;
  bool operator==(const VoiceContent&) const = default;
};
struct StickerContent {
  QString packId;
  QString stickerId;
  QString imageUrl;
  std::optional<QString> altText;
  bool operator==(const StickerContent&) const = default;
};
struct LocationContent {
  double latitude = 0;
  double longitude = 0;
  std::optional<double> accuracyMeters;
  bool operator==(const LocationContent&) const = default;
};
// A latitude within ±90 and a longitude within ±180, both finite.
bool isPlaceOnEarth(double latitude, double longitude);
struct CallLogContent {
  CallMedia media = CallMedia::voice;
  CallResult result = CallResult::missed;
  std::optional<std::chrono::microseconds> duration;
  bool operator==(const CallLogContent&) const = default;
};
struct SystemContent {
  SystemEvent event;
  bool operator==(const SystemContent&) const = default;
};

// No message has this kind: a visitor that accepts it has a catch-all.
struct NotAMessageKind {};

// What a message carries: a closed union.
class MessageContent {
 public:
  using Variant = std::variant<TextContent, ImageContent, VideoContent, AlbumContent, FileContent, VoiceContent,
                               StickerContent, LocationContent, CallLogContent, SystemContent>;

  template <class V, class = std::enable_if_t<std::is_constructible_v<Variant, V>>>
  MessageContent(V content) : variant_(std::move(content)) {}

  // Runs the visitor's handler for this content's kind. Every kind needs a
  // handler that names it (one per kind, or one taking `const OneOf<...> auto&`):
  // a catch-all is refused, so a new kind stops the build at every place that
  // must decide what to do with it.
  template <class Visitor>
  decltype(auto) visit(Visitor&& visitor) const {
    static_assert(!std::is_invocable_v<Visitor&, const NotAMessageKind&>,
                  "name every message kind: a catch-all handler would take a new kind silently");
    return std::visit(std::forward<Visitor>(visitor), variant_);
  }
  // The content as one kind, when it is that kind: for reading a kind the caller
  // already knows it holds. Deciding by kind goes through visit.
  template <class V>
  const V* as() const {
    return std::get_if<V>(&variant_);
  }

  // The text local search matches: a text's text; the caption of an image,
  // video or album; a file's name, plus a line feed and the caption when there
  // is one; nothing for every other content.
  std::optional<QString> searchableText() const;
  // Call logs and system lines never; albums of 2 to 10 images or videos only.
  bool isSendable() const;
  // A text of white space only, which is never sent.
  bool isBlankText() const;
  // Text and captions hold at most kMessageTextLimit code points.
  bool fitsLengthLimit() const;
  // The words the sender wrote: a text's text, or the caption of an image,
  // video, album or file (none when it has none); none for the other kinds.
  std::optional<QString> ownText() const;
  // A system line or a call log: drawn as a line of the thread, not said by a
  // sender, never replied to, reacted to or reported.
  bool isEventLine() const;
  // The content after an edit: a text or a caption replaced by `text` as
  // passed, a blank caption removed; nothing for a blank text and for contents
  // that cannot be edited.
  std::optional<MessageContent> withEditedText(const QString& text) const;
  // A voice content whose duration is zero or negative.
  bool isVoiceWithoutLength() const;
  // A voice content without length takes the length (and, when its own is
  // empty, the waveform) of `known` when that is a voice content with one;
  // otherwise this content unchanged.
  MessageContent withVoiceLengthOf(const MessageContent& known) const;
  // The items of an album; the attachment of an image, video, file or voice
  // content; none for the others.
  QList<Attachment> attachments() const;

  // "text", "image", … "call_log", "system": the JSON tag.
  QString tag() const;
  // "MessageContent.callLog()": the variant only, never the content.
  QString toString() const;

  // The variant's keys, then "type" with the tag; optional keys left out.
  Json toJson() const;
  // Strict. An unknown or absent tag raises JsonFieldError naming "type" with
  // the message: Invalid union type "<tag>"!
  static MessageContent fromJson(const Json& json);

  std::size_t hash() const;
  bool operator==(const MessageContent&) const = default;

 private:
  Variant variant_;
};

// Attachments as one content: the caption is dropped when absent or blank
// (kept untrimmed otherwise); none for no items; one video gives a video
// content, any other single item an image content; more give an album.
std::optional<MessageContent> albumContentOf(const QList<Attachment>& items, const std::optional<QString>& caption);

}  // namespace talvio

template <>
struct std::hash<talvio::MessageContent> {
  std::size_t operator()(const talvio::MessageContent& content) const noexcept { return content.hash(); }
};
