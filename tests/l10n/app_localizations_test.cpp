/*
 * Checks the English wording of the app's text catalogue, and how a catalogue is chosen and
 * reached from widgets. Two large tables pair calls on the shared English catalogue with the exact
 * strings they must return, one for joined arguments and one for counts. Smaller tests then follow
 * the path to a widget: the delegate accepts a locale by its language, a lookup builds a catalogue
 * or throws, and installing it on a widget makes it visible to that widget and its descendants.
 * The last test installs a partly overridden catalogue and reads it back through a real button, so
 * a catalogue has to be installed before the widgets below it look for their texts.
 */
#include "core/widgets/new_chat_fab.h"
#include "core/widgets/tl_button.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/app_localizations_scope.h"
#include "l10n/call_texts.h"
#include "l10n/kit_texts.h"

#include <QLabel>
#include <QLocale>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace Qt::StringLiterals;

// Returns a reference to the shared catalogue rather than a copy, so the wording tests need no
// widget tree and no installed scope. The scope tests do not use it, because they check which
// catalogue object is found.
const AppLocalizations& texts() { return AppLocalizations::english(); }

// One row of the joined-text table. Both strings are plain values, so the catalogue call has
// already run by the time a row exists and the loop only has to compare.
struct TextCase {
  // Identifies the failing row in the test output. It is only a label that nothing checks against
  // the method called, so keep the two in step when copying a row.
  const char* key;
  // Built while the table is being initialised. An exception from any one call would therefore end
  // the test before the first comparison.
  QString actual;
  QString expected;
};

// Arguments go into the wording exactly as given, with the separators and punctuation supplied by
// the catalogue. Some arguments are themselves finished phrases: pinnedBarLabelOf(2, 5) gives
// "Pinned 2 of 5:", and pinnedBarSemantics takes that phrase with "hi" to give "Pinned 2 of 5: hi.
// Go to the message." Changing the colon in the first text therefore changes what the second one
// reads like.
TEST(AppLocalizations, EveryParameterisedTextJoinsItsArgumentsIntoTheWording) {
  const AppLocalizations& t = texts();
  // Methods with two or more arguments get different values, so swapped arguments show up:
  // mediaPreviewPhotoOf(2, 4) must give "Photo 2 of 4", not "Photo 4 of 2". Numbers in this table
  // have one form whatever their value, such as "1 min" from callsDurationMinutes(1); texts whose
  // wording changes with the count belong in the plural table. Digits are not grouped here either,
  // so 1500 metres reads "1500 m".
  const TextCase cases[] = {
      {"appVersion", t.appVersion(u"1.4.2"_s), u"Talvio 1.4.2"_s},
      {"trayStatusWithUnread", t.trayStatusWithUnread(u"Online"_s, 3), u"Online · 3 unread"_s},
      {"trayTooltipUnread", t.trayTooltipUnread(12), u"Talvio · 12 unread"_s},
      {"notificationNewMessageFrom", t.notificationNewMessageFrom(u"Ana"_s), u"New message from Ana"_s},
      {"notificationReaction", t.notificationReaction(u"👍"_s), u"Reacted 👍 to your message"_s},
      {"notificationReactionFrom", t.notificationReactionFrom(u"Ana"_s, u"👍"_s), u"Ana reacted 👍 to your message"_s},
      {"chatListPreviewFrom", t.chatListPreviewFrom(u"Ana"_s, u"hi"_s), u"Ana: hi"_s},
      {"chatListPreviewAlbumCaption", t.chatListPreviewAlbumCaption(u"3 photos"_s, u"Trip"_s), u"3 photos · Trip"_s},
      {"chatListPreviewPhotoCaption", t.chatListPreviewPhotoCaption(u"Sunset"_s), u"Photo · Sunset"_s},
      {"chatListPreviewVideoCaption", t.chatListPreviewVideoCaption(u"Sunset"_s), u"Video · Sunset"_s},
      {"chatListPreviewVoice", t.chatListPreviewVoice(u"0:12"_s), u"Voice message · 0:12"_s},
      {"chatListNamesAnd", t.chatListNamesAnd(u"Ana"_s, u"Bo"_s), u"Ana and Bo"_s},
      {"chatListNoResultsTitle", t.chatListNoResultsTitle(u"tea"_s), u"No results for \"tea\""_s},
      {"chatListSystemGroupCreated", t.chatListSystemGroupCreated(u"Ana"_s, u"Team"_s),
       u"Ana created the group Team"_s},
      {"chatListSystemGroupRenamed", t.chatListSystemGroupRenamed(u"Ana"_s, u"Crew"_s),
       u"Ana renamed the group to Crew"_s},
      {"chatListSystemGroupPhotoChanged", t.chatListSystemGroupPhotoChanged(u"Ana"_s),
       u"Ana changed the group photo"_s},
      {"chatListSystemMembersAdded", t.chatListSystemMembersAdded(u"Ana"_s, u"Bo and Cy"_s), u"Ana added Bo and Cy"_s},
      {"chatListSystemMemberRemoved", t.chatListSystemMemberRemoved(u"Ana"_s, u"Bo"_s), u"Ana removed Bo"_s},
      {"chatListSystemMemberLeft", t.chatListSystemMemberLeft(u"Bo"_s), u"Bo left the group"_s},
      {"chatListSystemMadeAdmin", t.chatListSystemMadeAdmin(u"Ana"_s, u"Bo"_s), u"Ana made Bo an admin"_s},
      {"chatListSystemMadeMember", t.chatListSystemMadeMember(u"Ana"_s, u"Bo"_s), u"Ana removed Bo as an admin"_s},
      {"chatListSystemMadeOwner", t.chatListSystemMadeOwner(u"Ana"_s, u"Bo"_s), u"Ana made Bo the owner"_s},
      {"muteSheetTitle", t.muteSheetTitle(u"Team"_s), u"Mute Team"_s},
      {"messageSystemCreatedByAdmin", t.messageSystemCreatedByAdmin(u"Team"_s),
       u"An administrator created the group Team"_s},
      {"messageSystemRenamedByAdmin", t.messageSystemRenamedByAdmin(u"Crew"_s),
       u"An administrator renamed the group to Crew"_s},
      {"messageSystemAddedByAdmin", t.messageSystemAddedByAdmin(u"Bo"_s), u"An administrator added Bo"_s},
      {"messageSystemRemovedByAdmin", t.messageSystemRemovedByAdmin(u"Bo"_s), u"An administrator removed Bo"_s},
      {"messageSystemMadeMember", t.messageSystemMadeMember(u"Ana"_s, u"Bo"_s), u"Ana made Bo a member"_s},
      {"messageSystemMadeOwnerByAdmin", t.messageSystemMadeOwnerByAdmin(u"Bo"_s),
       u"An administrator made Bo the owner"_s},
      {"messageSystemNowOwner", t.messageSystemNowOwner(u"Bo"_s), u"Bo is now the owner"_s},
      {"messageSystemPinned", t.messageSystemPinned(u"Ana"_s), u"Ana pinned a message"_s},
      {"messageForwardedFrom", t.messageForwardedFrom(u"Ana"_s), u"Forwarded from Ana"_s},
      {"messageSemanticsReplyTo", t.messageSemanticsReplyTo(u"Ana"_s, u"hi"_s), u"replying to Ana: hi"_s},
      {"reactionTabAll", t.reactionTabAll(7), u"All 7"_s},
      {"reactionSummary", t.reactionSummary(u"👍 2"_s), u"Reactions: 👍 2"_s},
      {"chatHeaderMembersOnline", t.chatHeaderMembersOnline(u"5 members"_s, 2), u"5 members · 2 online"_s},
      {"chatHeaderPersonTypingWord", t.chatHeaderPersonTypingWord(u"Ana"_s), u"Ana is typing"_s},
      {"chatHeaderManyTypingWord", t.chatHeaderManyTypingWord(3), u"3 people are typing"_s},
      {"chatLastSeenTodayAt", t.chatLastSeenTodayAt(u"9:12 PM"_s), u"last seen today at 9:12 PM"_s},
      {"chatLastSeenYesterdayAt", t.chatLastSeenYesterdayAt(u"21:12"_s), u"last seen yesterday at 21:12"_s},
      {"chatLastSeenOn", t.chatLastSeenOn(u"5 Mar"_s), u"last seen 5 Mar"_s},
      {"searchPersonOnline", t.searchPersonOnline(u"Ana"_s), u"Ana · online"_s},
      {"dateTodayAt", t.dateTodayAt(u"14:05"_s), u"Today, 14:05"_s},
      {"dateYesterdayAt", t.dateYesterdayAt(u"14:05"_s), u"Yesterday, 14:05"_s},
      {"dateOnAt", t.dateOnAt(u"5 Mar"_s, u"14:05"_s), u"5 Mar, 14:05"_s},
      {"composerReplyTo", t.composerReplyTo(u"Ana"_s), u"Reply to Ana"_s},
      {"mentionPickerLabel", t.mentionPickerLabel(u"an"_s), u"Members matching an"_s},
      {"pinnedBy", t.pinnedBy(u"Ana"_s), u"Pinned by Ana"_s},
      {"pinnedBarLabelOf", t.pinnedBarLabelOf(2, 5), u"Pinned 2 of 5:"_s},
      {"pinnedBarSemantics", t.pinnedBarSemantics(u"Pinned 2 of 5:"_s, u"hi"_s),
       u"Pinned 2 of 5: hi. Go to the message."_s},
      {"pinnedItemSemantics", t.pinnedItemSemantics(u"Ana"_s, u"14:05"_s, u"hi"_s, u"Pinned by Bo"_s),
       u"Ana, 14:05, hi. Pinned by Bo."_s},
      {"forwardFrom", t.forwardFrom(u"Team"_s), u"Forwarding from Team"_s},
      {"searchMatchCountMore", t.searchMatchCountMore(100), u"100+ matches"_s},
      {"attachTooLarge", t.attachTooLarge(u"movie.mp4"_s, u"120 MB"_s),
       u"Images can be up to 10 MB, and videos and files up to 100 MB. movie.mp4 is 120 MB."_s},
      {"attachTooLargeMany", t.attachTooLargeMany(3),
       u"Images can be up to 10 MB, and videos and files up to 100 MB. 3 files are larger."_s},
      {"dropTitle", t.dropTitle(u"Team"_s), u"Drop to send to Team"_s},
      {"mediaPreviewTo", t.mediaPreviewTo(u"Team"_s), u"To Team"_s},
      {"mediaPreviewPhotoNumber", t.mediaPreviewPhotoNumber(3), u"Photo 3"_s},
      {"mediaPreviewVideoNumber", t.mediaPreviewVideoNumber(3), u"Video 3"_s},
      {"mediaPreviewPhotoOf", t.mediaPreviewPhotoOf(2, 4), u"Photo 2 of 4"_s},
      {"mediaPreviewVideoOf", t.mediaPreviewVideoOf(2, 4), u"Video 2 of 4"_s},
      {"mediaViewerCount", t.mediaViewerCount(2, 4), u"2 of 4"_s},
      {"mediaViewerWhenAndCount", t.mediaViewerWhenAndCount(u"5 Mar"_s, u"14:05"_s, 2, 4), u"5 Mar, 14:05 · 2 of 4"_s},
      {"photoViewerPhotoLabel", t.photoViewerPhotoLabel(u"Ana"_s), u"Photo from Ana"_s},
      {"albumMore", t.albumMore(4), u"+4"_s},
      {"albumItemPercent", t.albumItemPercent(42), u"42%"_s},
      {"albumSending", t.albumSending(2, 4), u"Sending 2 of 4"_s},
      {"uploadSendingPercent", t.uploadSendingPercent(42), u"Sending… 42%"_s},
      {"fileDownload", t.fileDownload(u"a.pdf"_s), u"Download a.pdf"_s},
      {"locationMapLabel", t.locationMapLabel(u"Main Square"_s), u"Map with a pin at Main Square"_s},
      {"locationAccuracy", t.locationAccuracy(1500), u"Accurate to about 1500 m"_s},
      {"stickerPackSubtitle", t.stickerPackSubtitle(u"12 stickers"_s),
       u"12 stickers · Provided by your organisation"_s},
      {"stickerSendLabel", t.stickerSendLabel(u"Cat"_s), u"Send sticker: Cat"_s},
      {"stickerShowPackInPanel", t.stickerShowPackInPanel(u"Cats"_s), u"Show Cats in my sticker panel"_s},
      {"stickerPackSendHint", t.stickerPackSendHint(u"Team"_s), u"Tap a sticker to send it to Team."_s},
      {"stickerPackClickHint", t.stickerPackClickHint(u"Team"_s), u"Click a sticker to send it to Team."_s},
      {"newChatNoResultsTitle", t.newChatNoResultsTitle(u"zed"_s), u"Nobody found for \"zed\""_s},
      {"newChatPersonUnavailable", t.newChatPersonUnavailable(u"Ana"_s), u"Ana can no longer use Talvio."_s},
      {"peoplePickerRemove", t.peoplePickerRemove(u"Ana"_s), u"Remove Ana"_s},
      {"personMoreOptionsFor", t.personMoreOptionsFor(u"Ana"_s), u"More options for Ana"_s},
      {"blockConfirmTitle", t.blockConfirmTitle(u"Ana"_s), u"Block Ana?"_s},
      {"blockConfirmBody", t.blockConfirmBody(u"Ana"_s),
       u"Ana will not be able to send you messages or call you. Ana is not told. "
       u"You will still see each other's messages in groups."_s},
      {"blockFailed", t.blockFailed(u"Ana"_s), u"Ana could not be blocked. Check your connection and try again."_s},
      {"unblockFailed", t.unblockFailed(u"Ana"_s),
       u"Ana could not be unblocked. Check your connection and try again."_s},
      {"unblockedNote", t.unblockedNote(u"Ana"_s), u"Ana unblocked. You can message each other again."_s},
      {"blockedChatNote", t.blockedChatNote(u"Ana"_s), u"You blocked Ana. You cannot message or call each other."_s},
      {"unblockPersonLabel", t.unblockPersonLabel(u"Ana"_s), u"Unblock Ana"_s},
      {"reportAlsoBlock", t.reportAlsoBlock(u"Ana"_s), u"Also block Ana"_s},
      {"reportSentBlockFailed", t.reportSentBlockFailed(u"Ana"_s),
       u"Report sent. Ana could not be blocked. Try again from their profile."_s},
      {"reportPrivacyNote", t.reportPrivacyNote(u"Ana"_s),
       u"This message, who sent it and your name are sent to your organisation's administrators. "
       u"Ana is not told that you reported it."_s},
      {"groupInfoOwnedBy", t.groupInfoOwnedBy(u"5 members"_s, u"Ana"_s), u"5 members · owned by Ana"_s},
      {"memberActionsLabel", t.memberActionsLabel(u"Ana"_s), u"Actions for Ana"_s},
      {"memberMadeAdmin", t.memberMadeAdmin(u"Ana"_s), u"Ana is now an admin."_s},
      {"memberRemovedAdmin", t.memberRemovedAdmin(u"Ana"_s), u"Ana is no longer an admin."_s},
      {"memberRemoveTitle", t.memberRemoveTitle(u"Ana"_s, u"Team"_s), u"Remove Ana from Team?"_s},
      {"memberRemoved", t.memberRemoved(u"Ana"_s), u"Ana was removed from the group."_s},
      {"memberNoLongerBody", t.memberNoLongerBody(u"Team"_s),
       u"You were removed from Team, or left it on another device. Its messages are no longer on this device."_s},
      {"leaveGroupTitle", t.leaveGroupTitle(u"Team"_s), u"Leave Team?"_s},
      {"leaveGroupBodyNewAdmin", t.leaveGroupBodyNewAdmin(u"Bo"_s),
       u"You will stop receiving its messages. You are its only admin, so Bo will become an admin."_s},
      {"leaveGroupBodyNewOwner", t.leaveGroupBodyNewOwner(u"Bo"_s),
       u"You will stop receiving its messages. You own this group, so Bo will become its owner."_s},
      {"leaveGroupDone", t.leaveGroupDone(u"Team"_s), u"You left Team."_s},
      {"callScreenCalling", t.callScreenCalling(u"Ana"_s), u"Calling Ana"_s},
      {"callScreenIncoming", t.callScreenIncoming(u"Ana"_s), u"Incoming call from Ana"_s},
      {"callScreenVideo", t.callScreenVideo(u"Ana"_s), u"Video call with Ana"_s},
      {"callScreenOnCall", t.callScreenOnCall(u"Ana"_s), u"On a call with Ana"_s},
      {"callLockedSemantics", t.callLockedSemantics(u"Ana"_s, u"Ringing"_s), u"Phone locked, Ana, Ringing"_s},
      {"callCardVoiceSemantics", t.callCardVoiceSemantics(u"Ana"_s), u"Incoming voice call from Ana"_s},
      {"callCardVideoSemantics", t.callCardVideoSemantics(u"Ana"_s), u"Incoming video call from Ana"_s},
      {"callPipSemantics", t.callPipSemantics(u"Ana"_s), u"Return to the video call with Ana"_s},
      {"callBarVoice", t.callBarVoice(u"03:12"_s), u"Tap to return to the call · 03:12"_s},
      {"callBarVideo", t.callBarVideo(u"03:12"_s), u"Tap to return to the video call · 03:12"_s},
      {"callBarDesktop", t.callBarDesktop(u"Ana"_s, u"03:12"_s), u"On a call with Ana · 03:12 · Click to return"_s},
      {"callBarDesktopUntimed", t.callBarDesktopUntimed(u"Ana"_s), u"On a call with Ana · Click to return"_s},
      {"callStatusEnded", t.callStatusEnded(u"03:12"_s), u"Call ended · 03:12"_s},
      {"callWindowCloseBody", t.callWindowCloseBody(u"Ana"_s), u"Closing this window ends your call with Ana."_s},
      {"callRemoteCameraOff", t.callRemoteCameraOff(u"Ana"_s), u"Ana turned off the camera"_s},
      {"callRemoteVideoLabel", t.callRemoteVideoLabel(u"Ana"_s), u"Ana video"_s},
      {"callRemoteVideoSemantics", t.callRemoteVideoSemantics(u"Ana"_s), u"Video of Ana"_s},
      {"callsCallPerson", t.callsCallPerson(u"Ana"_s), u"Call Ana"_s},
      {"callsDetailWithOutcome", t.callsDetailWithOutcome(u"Voice"_s, u"14:05"_s, u"Missed"_s),
       u"Voice · 14:05 · Missed"_s},
      {"callsDurationMinutes", t.callsDurationMinutes(1), u"1 min"_s},
      {"callSemanticsIncoming", t.callSemanticsIncoming(u"Voice call"_s, u"14:05"_s), u"Voice call, incoming, 14:05"_s},
      {"callSemanticsOutgoing", t.callSemanticsOutgoing(u"Voice call"_s, u"14:05"_s), u"Voice call, outgoing, 14:05"_s},
      {"deleteAccountConfirmBody", t.deleteAccountConfirmBody(u"Ana"_s, u"012 345 678"_s),
       u"Enter your password to delete the account for Ana, 012 345 678."_s},
      {"devicesSignOutAllBodyDesktop", t.devicesSignOutAllBodyDesktop(u"Pixel and iPad"_s),
       u"Pixel and iPad will be signed out now. This computer stays signed in."_s},
      {"devicesSignOutAllBodyPhone", t.devicesSignOutAllBodyPhone(u"Laptop"_s),
       u"Laptop will be signed out now. This phone stays signed in."_s},
      {"devicesSignOutAllRejects", t.devicesSignOutAllRejects(u"Laptop"_s),
       u"The request from Laptop will be rejected."_s},
      {"deviceActiveAgo", t.deviceActiveAgo(u"5 minutes ago"_s), u"Active 5 minutes ago"_s},
      {"deviceLastActiveYesterday", t.deviceLastActiveYesterday(u"14:05"_s), u"Last active yesterday, 14:05"_s},
      {"deviceLastActiveOn", t.deviceLastActiveOn(u"5 Mar"_s, u"14:05"_s), u"Last active 5 Mar, 14:05"_s},
      {"pinDotsLabel", t.pinDotsLabel(2), u"2 of 4 digits entered"_s},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every wrong text, each with
  // its key.
  for (const TextCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.key;
}

// Counts written for 0, 1, 2, a large number (never grouped) and a negative one.
struct PluralCase {
  // Printed with each of the five checks of a row. The key alone does not tell which count failed,
  // but the expected and actual strings do.
  const char* key;
  // Wraps the catalogue method so that methods of different shapes fit one table. Most rows pass
  // the count straight on, while searchMatchCount fixes its first argument at 1 and
  // mediaPreviewDialogTitle adds the name "Team". The lambdas capture the catalogue by reference,
  // so they must not outlive it.
  std::function<QString(int)> text;
  // Filled by position, in the same order as the calls in the loop below. All five have the same
  // type, so the compiler cannot notice two strings in the wrong order; only a failing comparison
  // will.
  QString zero, one, two, large, negative;
};

// The singular is used for exactly 1, and 0 and negative counts take the plural: unreadCount gives
// "0 unread messages", "1 unread message" and "-1 unread messages". The form can reach beyond the
// noun, as in "so 1 was left out" against "so 2 were left out". Where a text has two numbers, the
// one next to the noun decides: searchMatchCount(1, 2) is "1 of 2 matches" although its first
// number is 1.
TEST(AppLocalizations, PluralTextsPickTheEnglishFormAndWriteCountsWithoutGrouping) {
  const AppLocalizations& t = texts();
  // Several rows depart from the plain pattern and need care when edited. For zero,
  // forwardSelectedCount says "No chats selected" and messageCallVoice drops the duration to leave
  // "Voice call". For one, some texts leave out the digit, such as "New message", "Message
  // forwarded." and "One more wrong PIN signs this phone out.", and groupInfoViewAllMembers drops
  // "all" to give "View 1 member". albumMoreSemantics has a single form, so "1 more" and "2 more"
  // differ only in the number.
  const PluralCase cases[] = {
      {"unreadCount", [&](int n) { return t.unreadCount(n); }, u"0 unread messages"_s, u"1 unread message"_s,
       u"2 unread messages"_s, u"12345 unread messages"_s, u"-1 unread messages"_s},
      {"notificationNewMessages", [&](int n) { return t.notificationNewMessages(n); }, u"0 new messages"_s,
       u"New message"_s, u"2 new messages"_s, u"12345 new messages"_s, u"-1 new messages"_s},
      {"forwardSelectedCount", [&](int n) { return t.forwardSelectedCount(n); }, u"No chats selected"_s,
       u"1 chat selected"_s, u"2 chats selected"_s, u"12345 chats selected"_s, u"-1 chats selected"_s},
      {"peoplePickerSelectedCount", [&](int n) { return t.peoplePickerSelectedCount(n); }, u"Nobody selected"_s,
       u"1 person selected"_s, u"2 people selected"_s, u"12345 people selected"_s, u"-1 people selected"_s},
      {"messageCallVoice", [&](int n) { return t.messageCallVoice(n); }, u"Voice call"_s, u"Voice call · 1 min"_s,
       u"Voice call · 2 min"_s, u"Voice call · 12345 min"_s, u"Voice call · -1 min"_s},
      {"messageCallVideo", [&](int n) { return t.messageCallVideo(n); }, u"Video call"_s, u"Video call · 1 min"_s,
       u"Video call · 2 min"_s, u"Video call · 12345 min"_s, u"Video call · -1 min"_s},
      {"messageKindAlbumPhotos", [&](int n) { return t.messageKindAlbumPhotos(n); }, u"0 photos"_s, u"1 photo"_s,
       u"2 photos"_s, u"12345 photos"_s, u"-1 photos"_s},
      {"messageKindAlbumVideos", [&](int n) { return t.messageKindAlbumVideos(n); }, u"0 videos"_s, u"1 video"_s,
       u"2 videos"_s, u"12345 videos"_s, u"-1 videos"_s},
      {"messageKindAlbumMixed", [&](int n) { return t.messageKindAlbumMixed(n); }, u"0 photos and videos"_s,
       u"1 photo or video"_s, u"2 photos and videos"_s, u"12345 photos and videos"_s, u"-1 photos and videos"_s},
      {"chatHeaderMembers", [&](int n) { return t.chatHeaderMembers(n); }, u"0 members"_s, u"1 member"_s,
       u"2 members"_s, u"12345 members"_s, u"-1 members"_s},
      {"chatLastSeenMinutesAgo", [&](int n) { return t.chatLastSeenMinutesAgo(n); }, u"last seen 0 minutes ago"_s,
       u"last seen 1 minute ago"_s, u"last seen 2 minutes ago"_s, u"last seen 12345 minutes ago"_s,
       u"last seen -1 minutes ago"_s},
      {"relativeMinutesAgo", [&](int n) { return t.relativeMinutesAgo(n); }, u"0 minutes ago"_s, u"1 minute ago"_s,
       u"2 minutes ago"_s, u"12345 minutes ago"_s, u"-1 minutes ago"_s},
      {"relativeHoursAgo", [&](int n) { return t.relativeHoursAgo(n); }, u"0 hours ago"_s, u"1 hour ago"_s,
       u"2 hours ago"_s, u"12345 hours ago"_s, u"-1 hours ago"_s},
      {"relativeDaysAgo", [&](int n) { return t.relativeDaysAgo(n); }, u"0 days ago"_s, u"1 day ago"_s, u"2 days ago"_s,
       u"12345 days ago"_s, u"-1 days ago"_s},
      {"composerCharactersLeft", [&](int n) { return t.composerCharactersLeft(n); }, u"0 characters left"_s,
       u"1 character left"_s, u"2 characters left"_s, u"12345 characters left"_s, u"-1 characters left"_s},
      {"pinnedTitle", [&](int n) { return t.pinnedTitle(n); }, u"0 pinned messages"_s, u"1 pinned message"_s,
       u"2 pinned messages"_s, u"12345 pinned messages"_s, u"-1 pinned messages"_s},
      {"forwardDone", [&](int n) { return t.forwardDone(n); }, u"Message forwarded to 0 chats."_s,
       u"Message forwarded."_s, u"Message forwarded to 2 chats."_s, u"Message forwarded to 12345 chats."_s,
       u"Message forwarded to -1 chats."_s},
      {"searchMatchCount", [&](int n) { return t.searchMatchCount(1, n); }, u"1 of 0 matches"_s, u"1 of 1 match"_s,
       u"1 of 2 matches"_s, u"1 of 12345 matches"_s, u"1 of -1 matches"_s},
      {"attachUnreadable", [&](int n) { return t.attachUnreadable(n); }, u"0 files could not be opened."_s,
       u"The file could not be opened."_s, u"2 files could not be opened."_s, u"12345 files could not be opened."_s,
       u"-1 files could not be opened."_s},
      {"mediaPreviewDialogTitle", [&](int n) { return t.mediaPreviewDialogTitle(n, u"Team"_s); },
       u"Send 0 items to Team"_s, u"Send 1 item to Team"_s, u"Send 2 items to Team"_s, u"Send 12345 items to Team"_s,
       u"Send -1 items to Team"_s},
      {"mediaPreviewLeftOut", [&](int n) { return t.mediaPreviewLeftOut(n); },
       u"Only 10 can go in one message, so 0 were left out."_s, u"Only 10 can go in one message, so 1 was left out."_s,
       u"Only 10 can go in one message, so 2 were left out."_s,
       u"Only 10 can go in one message, so 12345 were left out."_s,
       u"Only 10 can go in one message, so -1 were left out."_s},
      {"albumMoreSemantics", [&](int n) { return t.albumMoreSemantics(n); }, u"0 more"_s, u"1 more"_s, u"2 more"_s,
       u"12345 more"_s, u"-1 more"_s},
      {"albumNotSentPhotos", [&](int n) { return t.albumNotSentPhotos(n); }, u"0 photos not sent."_s,
       u"1 photo not sent."_s, u"2 photos not sent."_s, u"12345 photos not sent."_s, u"-1 photos not sent."_s},
      {"albumNotSentVideos", [&](int n) { return t.albumNotSentVideos(n); }, u"0 videos not sent."_s,
       u"1 video not sent."_s, u"2 videos not sent."_s, u"12345 videos not sent."_s, u"-1 videos not sent."_s},
      {"albumNotSentMixed", [&](int n) { return t.albumNotSentMixed(n); }, u"0 photos and videos not sent."_s,
       u"1 photo or video not sent."_s, u"2 photos and videos not sent."_s, u"12345 photos and videos not sent."_s,
       u"-1 photos and videos not sent."_s},
      {"stickerCount", [&](int n) { return t.stickerCount(n); }, u"0 stickers"_s, u"1 sticker"_s, u"2 stickers"_s,
       u"12345 stickers"_s, u"-1 stickers"_s},
      {"newChatResultCount", [&](int n) { return t.newChatResultCount(n); }, u"0 people"_s, u"1 person"_s,
       u"2 people"_s, u"12345 people"_s, u"-1 people"_s},
      {"groupInfoViewAllMembers", [&](int n) { return t.groupInfoViewAllMembers(n); }, u"View all 0 members"_s,
       u"View 1 member"_s, u"View all 2 members"_s, u"View all 12345 members"_s, u"View all -1 members"_s},
      {"navCallsMissed", [&](int n) { return t.navCallsMissed(n); }, u"0 missed calls"_s, u"1 missed call"_s,
       u"2 missed calls"_s, u"12345 missed calls"_s, u"-1 missed calls"_s},
      {"devicesIntro", [&](int n) { return t.devicesIntro(n); },
       u"These devices are signed in to your account. You can use up to 0 devices."_s,
       u"These devices are signed in to your account. You can use up to 1 device."_s,
       u"These devices are signed in to your account. You can use up to 2 devices."_s,
       u"These devices are signed in to your account. You can use up to 12345 devices."_s,
       u"These devices are signed in to your account. You can use up to -1 devices."_s},
      {"deviceLimitBody", [&](int n) { return t.deviceLimitBody(n); },
       u"Your organisation allows 0 devices per person. Sign out of one on another device, then try again."_s,
       u"Your organisation allows 1 device per person. Sign out of one on another device, then try again."_s,
       u"Your organisation allows 2 devices per person. Sign out of one on another device, then try again."_s,
       u"Your organisation allows 12345 devices per person. Sign out of one on another device, then try again."_s,
       u"Your organisation allows -1 devices per person. Sign out of one on another device, then try again."_s},
      {"errorRateLimitedSeconds", [&](int n) { return t.errorRateLimitedSeconds(n); },
       u"Too many attempts. Try again in 0 seconds."_s, u"Too many attempts. Try again in 1 second."_s,
       u"Too many attempts. Try again in 2 seconds."_s, u"Too many attempts. Try again in 12345 seconds."_s,
       u"Too many attempts. Try again in -1 seconds."_s},
      {"errorRateLimitedMinutes", [&](int n) { return t.errorRateLimitedMinutes(n); },
       u"Too many attempts. Try again in 0 minutes."_s, u"Too many attempts. Try again in 1 minute."_s,
       u"Too many attempts. Try again in 2 minutes."_s, u"Too many attempts. Try again in 12345 minutes."_s,
       u"Too many attempts. Try again in -1 minutes."_s},
      {"pinTriesLeft", [&](int n) { return t.pinTriesLeft(n); }, u"Wrong PIN. 0 more wrong PINs sign this phone out."_s,
       u"Wrong PIN. One more wrong PIN signs this phone out."_s, u"Wrong PIN. 2 more wrong PINs sign this phone out."_s,
       u"Wrong PIN. 12345 more wrong PINs sign this phone out."_s,
       u"Wrong PIN. -1 more wrong PINs sign this phone out."_s},
      {"pinWait", [&](int n) { return t.pinWait(n); }, u"Too many wrong PINs. Try again in 0 seconds."_s,
       u"Too many wrong PINs. Try again in 1 second."_s, u"Too many wrong PINs. Try again in 2 seconds."_s,
       u"Too many wrong PINs. Try again in 12345 seconds."_s, u"Too many wrong PINs. Try again in -1 seconds."_s},
      {"autoLockAfterSeconds", [&](int n) { return t.autoLockAfterSeconds(n); }, u"After 0 seconds"_s,
       u"After 1 second"_s, u"After 2 seconds"_s, u"After 12345 seconds"_s, u"After -1 seconds"_s},
      {"autoLockAfterMinutes", [&](int n) { return t.autoLockAfterMinutes(n); }, u"After 0 minutes"_s,
       u"After 1 minute"_s, u"After 2 minutes"_s, u"After 12345 minutes"_s, u"After -1 minutes"_s},
      {"autoLockAfterHours", [&](int n) { return t.autoLockAfterHours(n); }, u"After 0 hours"_s, u"After 1 hour"_s,
       u"After 2 hours"_s, u"After 12345 hours"_s, u"After -1 hours"_s},
  };
  // Unlike the first table, the catalogue is called here, inside the loop, five times for each
  // row.
  for (const PluralCase& c : cases) {
    // Zero has to be checked apart from the other plurals because some texts replace the number
    // with a word: peoplePickerSelectedCount(0) is "Nobody selected", not "0 people selected".
    EXPECT_EQ(c.text(0), c.zero) << c.key;
    // The only count that may select the singular, and also the one where the number itself may
    // disappear from the text.
    EXPECT_EQ(c.text(1), c.one) << c.key;
    // The smallest ordinary plural. It catches a text that would use its singular or its special
    // wording for one beyond the value 1.
    EXPECT_EQ(c.text(2), c.two) << c.key;
    // Five digits are enough to reveal a thousands separator: a text formatted with English
    // grouping would contain "12,345" and fail here, while the three smaller counts would look the
    // same either way.
    EXPECT_EQ(c.text(12345), c.large) << c.key;
    // Shows that the choice of form compares the signed value with 1 and not its size, since -1
    // takes the plural. It also shows that special zero wording is for exactly 0:
    // messageCallVoice(-1) is "Voice call · -1 min", whereas a test for zero or less would have
    // given "Voice call".
    EXPECT_EQ(c.text(-1), c.negative) << c.key;
  }
}

// The units "h" and "min" are abbreviations that stay the same for 1 and for larger numbers, so
// this text needs no choice of form. Its one condition is on the second argument, the minutes.
TEST(AppLocalizations, CallDurationsHaveNoSingularAndDropZeroMinutes) {
  // With no minutes left over the whole minute part goes, including the space before it, so the
  // result is "2 h" and not "2 h 0 min".
  EXPECT_EQ(texts().callsDurationHours(2, 0), u"2 h"_s);
  // One minute is the smallest value that brings the second part back, which puts the boundary
  // between 0 and 1.
  EXPECT_EQ(texts().callsDurationHours(2, 1), u"2 h 1 min"_s);
  // One hour keeps the same "h" as two hours do in the lines above.
  EXPECT_EQ(texts().callsDurationHours(1, 30), u"1 h 30 min"_s);
}

// The method takes no argument, and its text carries the comma that the count texts above must not
// have. A change that removed grouping from all numbers, or added it to all of them, would break
// either this test or the 12345 column of the plural table.
TEST(AppLocalizations, CharacterLimitIsTheOneGroupedNumber) {
  EXPECT_EQ(texts().composerCharacterLimitReached(), u"Limit of 4,096 characters reached"_s);
}

// Texts without arguments, compared letter by letter, capitals included. "just now" starts in
// lower case and appears again inside "last seen just now", while "Today" and "Yesterday" are
// capitalised, as they are at the start of dateTodayAt and dateYesterdayAt.
TEST(AppLocalizations, FixedTexts) {
  EXPECT_EQ(texts().appTitle(), u"Talvio"_s);
  EXPECT_EQ(texts().timeJustNow(), u"just now"_s);
  EXPECT_EQ(texts().dateToday(), u"Today"_s);
  EXPECT_EQ(texts().dateYesterday(), u"Yesterday"_s);
  EXPECT_EQ(texts().chatLastSeenRecently(), u"last seen recently"_s);
  EXPECT_EQ(texts().chatLastSeenJustNow(), u"last seen just now"_s);
  // The name is the bare language without a territory. The delegate test below expects the same
  // "en" from a catalogue that was loaded for en_AU.
  EXPECT_EQ(texts().localeName(), u"en"_s);
}

// A name counts as blank when it holds nothing but whitespace, and that includes Unicode spaces: a
// no-break space followed by an em space becomes "Unknown", just as a tab and a newline do. Any
// visible character makes it a name, even a single full stop.
TEST(DisplayPersonName, BlankNamesBecomeUnknownAndOthersStayAsTheyAre) {
  // The rows with a space before or after "Ana" guard against trimming: whitespace matters only
  // for deciding whether the name is blank, and a name that passes is shown with its spaces
  // intact.
  const struct {
    QString name;
    QString shown;
  } cases[] = {
      {u""_s, u"Unknown"_s},  {u"   "_s, u"Unknown"_s}, {u"\t\n"_s, u"Unknown"_s}, {u"\u00A0\u2003"_s, u"Unknown"_s},
      {u" Ana"_s, u" Ana"_s}, {u"Ana "_s, u"Ana "_s},   {u"."_s, u"."_s},
  };
  // The name is converted to std::string because gtest builds its failure messages on a standard
  // stream, which has no output operator for QString.
  for (const auto& c : cases) EXPECT_EQ(displayPersonName(c.name, texts()), c.shown) << c.name.toStdString();
}

// Support depends on the language of the locale alone. The territory plays no part, so a user with
// English set in any region gets the English catalogue.
TEST(AppLocalizationsDelegate, SupportsEnglishOnly) {
  const AppLocalizationsDelegate delegate;
  EXPECT_TRUE(delegate.isSupported(QLocale(u"en"_s)));
  EXPECT_TRUE(delegate.isSupported(QLocale(u"en_GB"_s)));
  // English paired with a territory whose own language is refused two lines further down. A check
  // that looked at the territory would give the wrong answer here.
  EXPECT_TRUE(delegate.isSupported(QLocale(QLocale::English, QLocale::Cambodia)));
  EXPECT_FALSE(delegate.isSupported(QLocale(u"de"_s)));
  EXPECT_FALSE(delegate.isSupported(QLocale(u"km"_s)));
  // Qt gives the C locale a language value of its own, QLocale::C, so it is refused although its
  // formatting resembles English.
  EXPECT_FALSE(delegate.isSupported(QLocale::c()));
  // A newly made delegate is no reason to load the texts again, so swapping one delegate for
  // another keeps the catalogue already in use.
  EXPECT_FALSE(delegate.shouldReload(AppLocalizationsDelegate()));
  // ASSERT and not EXPECT, because the next line calls front(), which is undefined on an empty
  // list. A further language would have to change this count as well as the refusals above.
  ASSERT_EQ(AppLocalizationsDelegate::supportedLocales().size(), 1);
  EXPECT_EQ(AppLocalizationsDelegate::supportedLocales().front().language(), QLocale::English);
}

// The requested territory does not survive loading: asking for en_AU yields the general English
// catalogue, which names itself "en".
TEST(AppLocalizationsDelegate, LoadsTheEnglishCatalogueForAnyEnglishLocale) {
  // The caller becomes the owner of the catalogue. The delegate is a temporary that is gone at the
  // end of this statement, so the loaded texts must work without it.
  const std::unique_ptr<AppLocalizations> loaded = AppLocalizationsDelegate().load(QLocale(u"en_AU"_s));
  // The pointer form of dynamic_cast gives null both for a null result and for a catalogue of
  // another type, so this one check covers both. It has to stop the test on failure, since the
  // lines after it dereference the pointer.
  ASSERT_NE(dynamic_cast<AppLocalizationsEn*>(loaded.get()), nullptr);
  EXPECT_EQ(loaded->localeName(), u"en"_s);
  EXPECT_EQ(loaded->unreadCount(3), u"3 unread messages"_s);
}

// An unsupported language is an error for the caller to handle, not a silent switch to English.
// The test uses a try block rather than EXPECT_THROW because it also has to read the message.
TEST(AppLocalizationsDelegate, RefusesOtherLanguagesNamingTheLocale) {
  try {
    lookupAppLocalizations(QLocale(u"de_CH"_s));
    // Reached only if the lookup returned normally. FAIL records the failure and returns from the
    // test, so a lookup that stopped throwing cannot pass unnoticed.
    FAIL() << "German loaded";
  } catch (const UnsupportedLocaleError& error) {
    // Searches for the locale name together with its quotation marks, so the message has to give
    // the full "de_CH"; a message that mentioned only "de" would fail. The rest of the wording is
    // left free.
    EXPECT_NE(std::string(error.what()).find("\"de_CH\""), std::string::npos) << error.what();
  }
}

// A lookup starts at the widget itself and climbs through its parents until it meets a catalogue.
// The three nested widgets here let one be installed at the top, then a nearer one, then a
// replacement for the nearer one.
TEST(AppLocalizationsScope, WidgetsFindTheNearestInstalledCatalogue) {
  QWidget root;
  // Created with new but owned by its parent: root deletes panel, and panel deletes label, when
  // the test ends.
  auto* panel = new QWidget(&root);
  auto* label = new QLabel(panel);
  // With nothing installed anywhere above the label there is no fallback to English. The exception
  // makes a forgotten installation visible at once.
  EXPECT_THROW(AppLocalizations::of(label), std::logic_error);
  // A null widget is refused with the same exception type instead of being dereferenced.
  EXPECT_THROW(AppLocalizations::of(nullptr), std::logic_error);

  // The test holds its own shared pointer so that it can compare addresses later. Comparing texts
  // would prove nothing, since the catalogues in this test are all English and read alike.
  std::shared_ptr<const AppLocalizations> outer = lookupAppLocalizations(QLocale(u"en"_s));
  installAppLocalizations(&root, outer);
  EXPECT_EQ(&AppLocalizations::of(label), outer.get());
  // The widget that carries the catalogue finds it too, not only its descendants.
  EXPECT_EQ(&AppLocalizations::of(&root), outer.get());

  std::shared_ptr<const AppLocalizations> inner = lookupAppLocalizations(QLocale(u"en_GB"_s));
  // Installing on panel covers its subtree only. The label now stops at panel, while root still
  // finds the outer catalogue, as the next two checks show.
  installAppLocalizations(panel, inner);
  EXPECT_EQ(&AppLocalizations::of(label), inner.get());
  EXPECT_EQ(&AppLocalizations::of(&root), outer.get());

  std::shared_ptr<const AppLocalizations> replacement = std::make_shared<AppLocalizationsEn>();
  // A second installation on the same widget takes the place of the first, with no separate step
  // to remove the old one.
  installAppLocalizations(panel, replacement);
  EXPECT_EQ(&AppLocalizations::of(label), replacement.get());
  // Only the test's own pointer may remain. A higher count would mean that the scope still held
  // the old catalogue, which would then stay in memory for as long as the widget did.
  EXPECT_EQ(inner.use_count(), 1) << "the replaced catalogue is released";
}

// A second language is a catalogue of its own: it overrides texts and blocks,
// and widgets inside its scope show them with no change of their own.
class PlainCallTexts final : public CallTexts {
 public:
  // The only text changed in this block. Everything else, such as unmute(), comes from the
  // CallTexts base class, which supplies the English wording.
  QString mute() const override { return u"Hush"_s; }
};

// Overrides at both levels a language can use: a single text directly on the catalogue, and a
// whole block by returning another object for it. Whatever is not overridden falls back to the
// base class.
class PlainCatalogue final : public AppLocalizations {
 public:
  // Hands the base class the locale name "en" although two texts differ, so the name alone does
  // not tell this catalogue from the standard one.
  PlainCatalogue() : AppLocalizations(u"en"_s) {}
  QString shellNewChat() const override { return u"Start a chat"_s; }
  // Returns a reference to a member, so callers may use the block only while the catalogue itself
  // is alive.
  const CallTexts& calls() const override { return calls_; }

 private:
  // Held by value, so the block is created and destroyed together with the catalogue and needs no
  // ownership of its own.
  PlainCallTexts calls_;
};

TEST(AppLocalizationsScope, AnotherCatalogueChangesWhatWidgetsShowAndLeavesTheRestEnglish) {
  // Must be declared before the button widget below. Locals are destroyed in reverse order, so the
  // child goes first and detaches from root; the other way round, root would try to delete a child
  // that lives on the stack.
  QWidget root;
  // Installed before the child widget is built, so the catalogue can already be found while that
  // widget is being constructed. The test keeps no pointer of its own, which leaves the scope as
  // the owner that keeps the catalogue alive.
  installAppLocalizations(&root, std::make_shared<PlainCatalogue>());
  // Passing root as the parent is what brings the widget into the scope; without a parent it would
  // have no catalogue to find.
  NewChatFab fab({}, &root);
  // Searches all levels of descendants and returns null when there is no match, hence the ASSERT
  // before the pointer is used.
  const auto* button = fab.findChild<TlButton*>();
  ASSERT_NE(button, nullptr);
  // The label comes from shellNewChat() of the installed catalogue, which shows that the widget
  // asks its scope for the text instead of using the shared English catalogue.
  EXPECT_EQ(button->accessibleLabel(), u"Start a chat"_s);

  // This local name hides the texts() helper from the top of the file, so the checks below read
  // the installed catalogue and not the shared English one.
  const AppLocalizations& texts = AppLocalizations::of(&fab);
  // Two virtual calls in a row: calls() picks the replaced block, and mute() then picks the
  // replaced text inside it.
  EXPECT_EQ(texts.calls().mute(), u"Hush"_s);
  EXPECT_EQ(texts.calls().unmute(), u"Unmute"_s) << "a text the language leaves alone stays English";
  // A block that the catalogue does not override at all still works and reads as English.
  EXPECT_EQ(texts.kit().close(), u"Close"_s);
  // The same fallback for a text directly on the catalogue, next to the one that was overridden.
  EXPECT_EQ(texts.shellMenu(), u"Menu"_s);
}

}  // namespace
}  // namespace talvio
