/*
 * Pins down the English wording that message contents, calls, file sizes, media lengths and sender
 * names turn into. The tests build plain domain values, pass them to free functions, with the
 * English localizations where these are needed, and compare whole strings, so a change in spacing,
 * rounding or separator fails. Two of the functions describe the same content: one keeps the text
 * as written, the other squeezes it into one line.
 */
#include "shared/l10n/message_labels.h"

#include "features/chats/domain/chat.h"
#include "features/messages/domain/attachment.h"
#include "features/people/domain/person.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

const AppLocalizations& en() { return AppLocalizations::english(); }

// Leaves id and size unset. Album items built here differ in their MIME type alone, so that is
// what makes an album count as photos, videos or both.
Attachment attachmentOf(const QString& mimeType, const QString& fileName = {}) {
  Attachment attachment;
  attachment.mimeType = mimeType;
  attachment.fileName = fileName;
  return attachment;
}

// Both previews of every kind: where a message is quoted, pinned or found,
// and where a chat row or a notification shows it.
TEST(MessageLabelsTest, PreviewsOfEveryKind) {
  const Attachment image = attachmentOf("image/png");
  const Attachment video = attachmentOf("video/mp4");
  const PersonRef ana{"a", "Ana"};
  const PersonRef bo{"b", "Bo"};
  struct Case {
    MessageContent content;
    QString quoted;
    // Expected from contentPreview, which trims the text and turns runs of whitespace into one
    // space, while messagePreviewText keeps them.
    QString inChatRow;
  };
  const QString dot = QString::fromUtf8(" · ");
  // A blank caption counts as none, and a file shows its name rather than its caption. A voice
  // length of zero is left out. The answered call of 3725 s gives 62 min quoted, rounded down, but
  // 1:02:05 in the row; a missed call ignores its 30 s. The role rows turn on the two flags: with
  // both false the row speaks of a removed admin, with the first true of a new member, with both
  // true of the owner, although the role says admin.
  for (const Case& c : {
           Case{TextContent{"hi  \n there"}, "hi  \n there", "hi there"},
           Case{ImageContent{image, QString("   ")}, "Photo", "Photo"},
           Case{ImageContent{image, QString(" hi ")}, "Photo" + dot + " hi ", "Photo" + dot + "hi"},
           Case{VideoContent{video, QString("a\nb")}, "Video" + dot + "a\nb", "Video" + dot + "a b"},
           Case{AlbumContent{{image, image, video}, std::nullopt}, "3 photos and videos", "3 photos and videos"},
           Case{AlbumContent{{video}, QString("trip")}, "1 video" + dot + "trip", "1 video" + dot + "trip"},
           Case{AlbumContent{{image, image}, QString("  ")}, "2 photos", "2 photos"},
           Case{FileContent{attachmentOf("application/pdf", "plan  v2.pdf"), QString("see")}, "plan  v2.pdf",
                "plan v2.pdf"},
           Case{VoiceContent{{}, 0us, {}}, "Voice message", "Voice message"},
           Case{VoiceContent{{}, 65s, {}}, "Voice message" + dot + "1:05", "Voice message" + dot + "1:05"},
           Case{StickerContent{"p", "s", "u", QString("Thumbs up")}, "Thumbs up", "Sticker"},
           Case{StickerContent{}, "Sticker", "Sticker"},
           Case{LocationContent{60.17, 24.94, std::nullopt}, "Location", "Location"},
           Case{CallLogContent{CallMedia::voice, CallResult::answered, 3725s}, "Voice call" + dot + "62 min",
                "Voice call" + dot + "1:02:05"},
           Case{CallLogContent{CallMedia::video, CallResult::answered, std::nullopt}, "Video call", "Video call"},
           Case{CallLogContent{CallMedia::video, CallResult::missed, 30s}, "Missed video call", "Missed video call"},
           Case{CallLogContent{CallMedia::voice, CallResult::declined, std::nullopt}, "Declined voice call",
                "Declined voice call"},
           Case{SystemContent{RoleChangedEvent{ana, bo, GroupRole::member, false, false}}, "Ana made Bo a member",
                "Ana removed Bo as an admin"},
           Case{SystemContent{RoleChangedEvent{ana, bo, GroupRole::member, true, false}}, "Ana made Bo a member",
                "Ana made Bo a member"},
           Case{SystemContent{RoleChangedEvent{ana, bo, GroupRole::admin, true, true}}, "Bo is now the owner",
                "Bo is now the owner"},
           Case{SystemContent{MembersAddedEvent{ana, {bo, PersonRef{"c", " "}, PersonRef{"d", "Di"}}, false}},
                "Ana added Bo, Unknown and Di", "Ana added Bo, Unknown and Di"},
           Case{SystemContent{GroupCreatedEvent{ana, "Team\nA", true}}, "An administrator created the group Team\nA",
                "An administrator created the group Team A"},
           Case{SystemContent{MessagePinnedEvent{ana, std::nullopt}}, "Ana pinned a message", "Ana pinned a message"},
           Case{SystemContent{OtherSystemEvent{}}, "This chat was updated", "This chat was updated"},
       }) {
    EXPECT_EQ(messagePreviewText(c.content, en()), c.quoted) << c.content.toString().toStdString();
    EXPECT_EQ(contentPreview(c.content, en()), c.inChatRow) << c.content.toString().toStdString();
  }
}

// Call lengths count whole minutes and round down: 59 s gives no length at all, 61 s gives 1 min
// and 179 s gives 2.
TEST(MessageLabelsTest, CallLogLines) {
  const CallLogContent missed{CallMedia::video, CallResult::missed, std::nullopt};
  EXPECT_EQ(callLogText(CallLogContent{CallMedia::voice, CallResult::answered, 59s}, en()), "Voice call");
  EXPECT_EQ(callLogText(CallLogContent{CallMedia::voice, CallResult::answered, 61s}, en()), "Voice call · 1 min");
  EXPECT_EQ(callLogText(CallLogContent{CallMedia::voice, CallResult::answered, 179s}, en()), "Voice call · 2 min");
  EXPECT_EQ(callLogText(missed, en()), "Missed video call");
  EXPECT_EQ(callLogText(missed, en(), true), "Video call · No answer");
}

TEST(MessageLabelsTest, SizesAndDurations) {
  // The unit is chosen before rounding, so 1048575, one byte short of a megabyte, reads 1024 KB.
  // Kilobytes round to the nearest whole number: 1535 / 1024 is just under 1.5 and gives 1, 1536 /
  // 1024 is exactly 1.5 and gives 2. Megabytes keep one decimal.
  const std::vector<std::pair<qint64, QString>> sizes{{1023, "1023 B"},     {1024, "1 KB"},       {1535, "1 KB"},
                                                      {1536, "2 KB"},       {1048575, "1024 KB"}, {1048576, "1.0 MB"},
                                                      {13107200, "12.5 MB"}};
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(formatFileSize(bytes), text) << bytes;
  EXPECT_EQ(formatMediaDuration(5s), "0:05");
  EXPECT_EQ(formatMediaDuration(754s), "12:34");
  EXPECT_EQ(formatMediaDuration(59min + 59s), "59:59");
  EXPECT_EQ(formatMediaDuration(1h), "1:00:00");
  EXPECT_EQ(formatMediaDuration(1h + 2min + 3s), "1:02:03");

  Attachment file;
  file.sizeBytes = 15 * 1024;
  // The extension is what follows the dot, in capitals. A name that ends in a dot or has none
  // leaves the size alone, without a separator.
  for (const auto& [name, details] : std::vector<std::pair<QString, QString>>{
           {"backup.tar", "TAR · 15 KB"}, {"notes.", "15 KB"}, {"README", "15 KB"}, {"photo.jpeg", "JPEG · 15 KB"}}) {
    file.fileName = name;
    EXPECT_EQ(fileDetails(file), details) << name.toStdString();
  }
}

// A person's name wins, then the chat's own name for its peer, and an empty string is the last
// resort.
TEST(MessageLabelsTest, SenderName) {
  Chat direct;
  direct.kind = DirectChatKind{"peer", "Peer Name", std::nullopt};
  Person known;
  known.name = "Known";
  // No name is set, so a non-null person alone must not stop the fallback to the peer name.
  Person blank;
  EXPECT_EQ(senderNameIn(&direct, "peer", &known), "Known");
  EXPECT_EQ(senderNameIn(&direct, "peer", &blank), "Peer Name");
  EXPECT_EQ(senderNameIn(&direct, "other", nullptr), "");
  EXPECT_EQ(senderNameIn(nullptr, "peer", nullptr), "");
}

}  // namespace
}  // namespace talvio
