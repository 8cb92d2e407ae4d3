/*
 * Supplies the English wording of the app, partly as fixed literals and partly as sentences put
 * together from arguments. Feature-specific wording sits in separate tables, which the accessors
 * build on first use and return by reference. Counted phrases are chosen by the plural helpers,
 * which receive finished strings for each form. Names, dates, times and durations are inserted
 * exactly as given, so callers format them and replace blank names first. The methods change no
 * state of the object and can be called in any order.
 */
#include "l10n/app_localizations.h"

#include "l10n/call_texts.h"
#include "l10n/chat_texts.h"
#include "l10n/conversation_texts.h"
#include "l10n/group_texts.h"
#include "l10n/kit_texts.h"
#include "l10n/media_screen_texts.h"
#include "l10n/media_texts.h"
#include "l10n/message_action_texts.h"
#include "l10n/notification_texts.h"
#include "l10n/search_texts.h"
#include "l10n/sticker_texts.h"
#include "l10n/voice_texts.h"

#include <QLocale>

namespace talvio {

using namespace Qt::StringLiterals;

namespace {

// Limits that some texts quote; they must match the limits the app enforces.
constexpr int kMessageTextLimit = 4096;
// Local to this file and quoted by mediaPreviewLeftOut: changing it alters the sentence but not
// how many items a message accepts.
constexpr int kAlbumItemLimit = 10;
// Used for the total in pinDotsLabel. The subtitle in pinSetupConfirmSubtitle has its "4 digits"
// typed into the literal, so a different PIN length needs both changed.
constexpr int kPinLength = 4;

// Ends in a space because attachTooLarge and attachTooLargeMany append their own sentence
// directly. The two sizes are plain text and follow no constant.
const QString kSizeLimits = u"Images can be up to 10 MB, and videos and files up to 100 MB. "_s;

// Plain decimal, no grouping: counts in running text read better without it.
QString n(int value) { return QString::number(value); }

// English plural rule: exactly 1 takes the singular; 0, negatives and the rest the plural.
QString plural(int count, const QString& one, const QString& other) { return count == 1 ? one : other; }

// Zero is tested first, since `plural` would give it the `other` form: 0 takes `zero`, 1 takes
// `one`, and 5 or a negative number takes `other`. The three strings are built by the caller
// whichever one is returned.
QString pluralWithZero(int count, const QString& zero, const QString& one, const QString& other) {
  return count == 0 ? zero : plural(count, one, other);
}

}  // namespace

// Built at the first call and kept until the program ends, so the reference may be stored. C++
// runs the initialisation of such a local static once, even with several threads.
const AppLocalizations& AppLocalizations::english() {
  static const AppLocalizationsEn texts;
  return texts;
}

// This accessor and those down to `voice` each keep one table for the whole process, shared by the
// AppLocalizations objects that use them. The table is English and does not look at the object's
// locale name.
const CallTexts& AppLocalizations::calls() const {
  static const CallTexts english;
  return english;
}

const ChatTexts& AppLocalizations::chats() const {
  static const ChatTexts english;
  return english;
}

const ConversationTexts& AppLocalizations::conversation() const {
  static const ConversationTexts english;
  return english;
}

const KitTexts& AppLocalizations::kit() const {
  static const KitTexts english;
  return english;
}

const MessageActionTexts& AppLocalizations::messageActions() const {
  static const MessageActionTexts english;
  return english;
}

const GroupTexts& AppLocalizations::groups() const {
  static const GroupTexts english;
  return english;
}

// A table of its own, separate from `groups`: a text added to GroupTexts cannot be reached through
// this accessor.
const GroupFormTexts& AppLocalizations::groupForms() const {
  static const GroupFormTexts english;
  return english;
}

const MediaTexts& AppLocalizations::media() const {
  static const MediaTexts english;
  return english;
}

const MediaScreenTexts& AppLocalizations::mediaScreen() const {
  static const MediaScreenTexts english;
  return english;
}

const NotificationL10n& AppLocalizations::notifications() const {
  static const NotificationL10n english;
  return english;
}

const SearchTexts& AppLocalizations::search() const {
  static const SearchTexts english;
  return english;
}

const StickerTexts& AppLocalizations::stickers() const {
  static const StickerTexts english;
  return english;
}

// Callers may bind the result to a reference, as voiceSemanticsAction does, because the static
// table outlives them.
const VoiceTexts& AppLocalizations::voice() const {
  static const VoiceTexts english;
  return english;
}

// Trimming serves only the test: a name of nothing but spaces becomes "Unknown", while a real name
// with spaces around it is returned with them. An empty or null string also gets the replacement.
QString displayPersonName(const QString& name, const AppLocalizations& texts) {
  return name.trimmed().isEmpty() ? texts.personNameUnknown() : name;
}

// Fixed texts.

QString AppLocalizations::appTitle() const { return u"Talvio"_s; }
QString AppLocalizations::personNameUnknown() const { return u"Unknown"_s; }
// In lower case so that it can follow other words: passed to deviceActiveAgo it reads "Active just
// now".
QString AppLocalizations::timeJustNow() const { return u"just now"_s; }
QString AppLocalizations::dateToday() const { return u"Today"_s; }
QString AppLocalizations::dateYesterday() const { return u"Yesterday"_s; }
QString AppLocalizations::chatLastSeenRecently() const { return u"last seen recently"_s; }
// For a last visit too recent to count in minutes; chatLastSeenMinutesAgo has no wording of its
// own for zero.
QString AppLocalizations::chatLastSeenJustNow() const { return u"last seen just now"_s; }
QString AppLocalizations::notFoundTitle() const { return u"Page not found"_s; }
QString AppLocalizations::notFoundBody() const { return u"This page does not exist or is no longer available."_s; }
QString AppLocalizations::notFoundBackToChats() const { return u"Back to chats"_s; }
// Capitalised to stand alone; personOnline has the lower-case form.
QString AppLocalizations::online() const { return u"Online"_s; }

// Application, tray and notifications.

QString AppLocalizations::appVersion(const QString& version) const { return appTitle() + u" "_s + version; }

// `status` is a finished phrase such as "Connected". "Unread" reads the same for any number, so no
// plural is needed: 1 gives "Connected · 1 unread". A count of 0 is printed too, so the caller
// decides when to leave this part out.
QString AppLocalizations::trayStatusWithUnread(const QString& status, int count) const {
  return status + u" · "_s + n(count) + u" unread"_s;
}

// Takes no status, unlike trayStatusWithUnread, and puts the app name in its place. Zero would
// read "· 0 unread", so appTitle alone suits a tooltip with nothing unread.
QString AppLocalizations::trayTooltipUnread(int count) const { return appTitle() + u" · "_s + n(count) + u" unread"_s; }

// The signed-in frame: shell, tray, close notice, settings, theme and support.

QString AppLocalizations::navChats() const { return u"Chats"_s; }
QString AppLocalizations::navCalls() const { return u"Calls"_s; }
QString AppLocalizations::navSettings() const { return u"Settings"_s; }
QString AppLocalizations::shellMenu() const { return u"Menu"_s; }
QString AppLocalizations::shellNewChat() const { return u"New chat"_s; }
QString AppLocalizations::shellNewGroup() const { return u"New group"_s; }
QString AppLocalizations::shellCloseSearch() const { return u"Close search"_s; }
QString AppLocalizations::shellChatsEmptyTitle() const { return u"No chats yet"_s; }
QString AppLocalizations::shellChatsEmptyBody() const {
  return u"When you start a chat or someone writes to you, it appears here."_s;
}
QString AppLocalizations::trayConnected() const { return u"Connected"_s; }
QString AppLocalizations::trayConnecting() const { return u"Connecting…"_s; }
QString AppLocalizations::trayNoConnection() const { return u"No connection"_s; }
QString AppLocalizations::trayOpen() const { return u"Open Talvio"_s; }
QString AppLocalizations::trayMute() const { return u"Mute notifications"_s; }
// These choices are words only: the code that acts on one must mute for the same 1 hour, 8 hours
// or 2 days.
QString AppLocalizations::trayMuteOneHour() const { return u"For 1 hour"_s; }
QString AppLocalizations::trayMuteEightHours() const { return u"For 8 hours"_s; }
QString AppLocalizations::trayMuteTwoDays() const { return u"For 2 days"_s; }
QString AppLocalizations::trayMuteForever() const { return u"Until I turn it back on"_s; }
QString AppLocalizations::trayUnmute() const { return u"Unmute"_s; }
QString AppLocalizations::trayStartWithComputer() const { return u"Start with this computer"_s; }
QString AppLocalizations::trayQuit() const { return u"Quit Talvio"_s; }
// Warns about the effect of trayQuit; the two close notices below describe the other case, where
// the window closes and the program stays.
QString AppLocalizations::trayQuitNote() const {
  return u"If you quit, you will not receive messages on this computer until you open Talvio again."_s;
}
QString AppLocalizations::instanceNotAnsweringTitle() const { return u"Talvio is already running but not answering"_s; }
QString AppLocalizations::instanceNotAnswering() const {
  return u"Talvio is already open on this computer and did not respond in time, so this copy was not started. Wait a moment and try again. If it still does not respond, end the running Talvio and start it again."_s;
}
QString AppLocalizations::closeNoticeTitle() const { return u"Talvio is still running"_s; }
// Quotes the menu entry word for word as trayQuit returns it, so renaming that entry means
// changing this sentence and closeNoticeMenuBarBody as well.
QString AppLocalizations::closeNoticeBody() const {
  return u"Closing the window keeps Talvio in the system tray so you still receive messages. To stop it, choose Quit Talvio from the tray icon."_s;
}
// The same notice for systems where the icon sits in the menu bar. Only the name of the place
// differs, so edits to closeNoticeBody belong here too.
QString AppLocalizations::closeNoticeMenuBarBody() const {
  return u"Closing the window keeps Talvio in the menu bar so you still receive messages. To stop it, choose Quit Talvio from the menu bar icon."_s;
}
QString AppLocalizations::closeNoticeDontShowAgain() const { return u"Do not show this again"_s; }
QString AppLocalizations::closeNoticeQuit() const { return u"Quit instead"_s; }
QString AppLocalizations::closeNoticeKeepRunning() const { return u"Keep running"_s; }
QString AppLocalizations::runningTipText() const {
  return u"Keep Talvio running to receive messages on this computer. Closing the window keeps it running in the system tray."_s;
}
// Counterpart of runningTipText with "menu bar" for "system tray"; the two sentences are otherwise
// equal and need the same edits.
QString AppLocalizations::runningTipMenuBarText() const {
  return u"Keep Talvio running to receive messages on this computer. Closing the window keeps it running in the menu bar."_s;
}
QString AppLocalizations::runningTipDismiss() const { return u"Got it"_s; }
// The same word as navSettings but a separate text, so changing the title leaves the navigation
// label as it is.
QString AppLocalizations::settingsTitle() const { return u"Settings"_s; }
QString AppLocalizations::settingsProfile() const { return u"Profile"_s; }
QString AppLocalizations::settingsDevices() const { return u"Devices"_s; }
QString AppLocalizations::settingsAppLock() const { return u"App lock"_s; }
QString AppLocalizations::settingsBlockedUsers() const { return u"Blocked users"_s; }
QString AppLocalizations::settingsNotifications() const { return u"Notifications"_s; }
QString AppLocalizations::settingsStickers() const { return u"Stickers"_s; }
QString AppLocalizations::settingsTheme() const { return u"Theme"_s; }
QString AppLocalizations::settingsContactSupport() const { return u"Contact support"_s; }
// A shorter label than settingsContactSupport, for the navigation; both lead the reader to the
// same word, "support".
QString AppLocalizations::settingsNavSupport() const { return u"Support"_s; }
QString AppLocalizations::settingsPrivacyAndSecurity() const { return u"Privacy and security"_s; }
QString AppLocalizations::settingsPreferences() const { return u"Preferences"_s; }
QString AppLocalizations::settingsOn() const { return u"On"_s; }
QString AppLocalizations::settingsOff() const { return u"Off"_s; }
QString AppLocalizations::settingsBackToChats() const { return u"Back to chats"_s; }
QString AppLocalizations::stagingBadge() const { return u"Staging"_s; }
QString AppLocalizations::themeSystem() const { return u"System"_s; }
QString AppLocalizations::themeLight() const { return u"Light"_s; }
QString AppLocalizations::themeDark() const { return u"Dark"_s; }
QString AppLocalizations::themeSystemSubtitle() const { return u"Follows this computer"_s; }
QString AppLocalizations::themeLightSubtitle() const { return u"Always light"_s; }
QString AppLocalizations::themeDarkSubtitle() const { return u"Always dark"_s; }
QString AppLocalizations::supportIntroSignedOut() const { return u"Having trouble signing in? We can help."_s; }
QString AppLocalizations::supportIntroSignedIn() const { return u"Tell us what went wrong and we will help you."_s; }
QString AppLocalizations::supportEmail() const { return u"Email support"_s; }
QString AppLocalizations::supportDetailsTitle() const { return u"Details to include"_s; }
QString AppLocalizations::supportCopy() const { return u"Copy details"_s; }
// Begins with the label of the button it explains, as supportEmail returns it, so both must change
// together. The signed-out form adds the advice on a forgotten password.
QString AppLocalizations::supportFootnoteSignedOut() const {
  return u"Email support opens your mail app with these details filled in. For a forgotten password, ask your administrator to reset it."_s;
}
QString AppLocalizations::supportFootnoteSignedIn() const {
  return u"Email support opens your mail app with these details filled in."_s;
}
QString AppLocalizations::supportAppVersion() const { return u"App version"_s; }
QString AppLocalizations::supportDevice() const { return u"Device"_s; }
QString AppLocalizations::supportAccount() const { return u"Account"_s; }
// States that the address has been copied, so the caller must put it on the clipboard before
// showing this.
QString AppLocalizations::supportNoMailApp() const { return u"No mail app found. The address is copied."_s; }
QString AppLocalizations::supportCopied() const { return u"Details copied."_s; }
QString AppLocalizations::supportSubject() const { return u"Talvio support"_s; }

QString AppLocalizations::notificationNewMessages(int count) const {
  // The singular leaves out the number: 1 gives "New message" and 3 gives "3 new messages". Zero
  // would take the plural form, "0 new messages".
  return plural(count, u"New message"_s, n(count) + u" new messages"_s);
}

QString AppLocalizations::notificationNewMessageFrom(const QString& name) const {
  return u"New message from "_s + name;
}

// Starts with the verb because no name is given; notificationReactionFrom puts the name in front
// and keeps the rest of the sentence.
QString AppLocalizations::notificationReaction(const QString& reaction) const {
  return u"Reacted "_s + reaction + u" to your message"_s;
}

QString AppLocalizations::notificationReactionFrom(const QString& name, const QString& reaction) const {
  return name + u" reacted "_s + reaction + u" to your message"_s;
}

// Chat list.

QString AppLocalizations::chatListPreviewFrom(const QString& sender, const QString& preview) const {
  // An empty sender would leave the line starting with a colon, so blank names have to go through
  // displayPersonName before they get here.
  return sender + u": "_s + preview;
}

// Joins two finished parts in the order given, such as "3 photos" and a caption. Both need text,
// or the dot is left with nothing on one side.
QString AppLocalizations::chatListPreviewAlbumCaption(const QString& first, const QString& second) const {
  return first + u" · "_s + second;
}

// Meant for a photo that has a caption; an empty one would end the line with a dangling dot.
QString AppLocalizations::chatListPreviewPhotoCaption(const QString& caption) const { return u"Photo · "_s + caption; }

QString AppLocalizations::chatListPreviewVideoCaption(const QString& caption) const { return u"Video · "_s + caption; }

// The duration arrives as text, for example "0:07", so no rounding or unit is chosen here.
QString AppLocalizations::chatListPreviewVoice(const QString& duration) const {
  return u"Voice message · "_s + duration;
}

// Joins exactly two strings. A longer list works when the first argument is already joined: "A, B"
// and "C" give "A, B and C".
QString AppLocalizations::chatListNamesAnd(const QString& first, const QString& second) const {
  return first + u" and "_s + second;
}

// The query is shown as typed between the quotation marks, so spaces or quotation marks within it
// stay visible.
QString AppLocalizations::chatListNoResultsTitle(const QString& query) const {
  return u"No results for \""_s + query + u"\""_s;
}

// Spells the noun out with the number, unlike the tray texts, so it makes sense without a label
// beside it: 1 gives "1 unread message", 4 gives "4 unread messages".
QString AppLocalizations::unreadCount(int count) const {
  return plural(count, u"1 unread message"_s, n(count) + u" unread messages"_s);
}

// The past-tense verbs in these system lines fit both a name and "You", so `actor` can be either
// without a second wording.
QString AppLocalizations::chatListSystemGroupCreated(const QString& actor, const QString& title) const {
  return actor + u" created the group "_s + title;
}

// `title` is the new name of the group; the old one is not mentioned.
QString AppLocalizations::chatListSystemGroupRenamed(const QString& actor, const QString& title) const {
  return actor + u" renamed the group to "_s + title;
}

QString AppLocalizations::chatListSystemGroupPhotoChanged(const QString& actor) const {
  return actor + u" changed the group photo"_s;
}

// `names` may hold one person or a list already joined, for instance by chatListNamesAnd; the verb
// suits both.
QString AppLocalizations::chatListSystemMembersAdded(const QString& actor, const QString& names) const {
  return actor + u" added "_s + names;
}

QString AppLocalizations::chatListSystemMemberRemoved(const QString& actor, const QString& member) const {
  return actor + u" removed "_s + member;
}

// Takes a single name, because the person who leaves is also the one who acts; a removal by
// someone else goes through chatListSystemMemberRemoved.
QString AppLocalizations::chatListSystemMemberLeft(const QString& member) const {
  return member + u" left the group"_s;
}

QString AppLocalizations::chatListSystemMadeAdmin(const QString& actor, const QString& member) const {
  return actor + u" made "_s + member + u" an admin"_s;
}

// Says that the admin role was taken away, not that the person left the group.
// messageSystemMadeMember reports the same kind of change as "made ... a member".
QString AppLocalizations::chatListSystemMadeMember(const QString& actor, const QString& member) const {
  return actor + u" removed "_s + member + u" as an admin"_s;
}

// For a new owner named by a known person. Without such a person, messageSystemMadeOwnerByAdmin or
// messageSystemNowOwner fits.
QString AppLocalizations::chatListSystemMadeOwner(const QString& actor, const QString& member) const {
  return actor + u" made "_s + member + u" the owner"_s;
}

QString AppLocalizations::muteSheetTitle(const QString& chat) const { return u"Mute "_s + chat; }

// Messages and system events.

QString AppLocalizations::messageSystemCreatedByAdmin(const QString& title) const {
  // The administrator stays unnamed, which is why this family of texts has no `actor` argument
  // while the chatListSystem ones do.
  return u"An administrator created the group "_s + title;
}

QString AppLocalizations::messageSystemRenamedByAdmin(const QString& title) const {
  return u"An administrator renamed the group to "_s + title;
}

QString AppLocalizations::messageSystemAddedByAdmin(const QString& names) const {
  // As in chatListSystemMembersAdded, the names come in as one string already joined.
  return u"An administrator added "_s + names;
}

QString AppLocalizations::messageSystemRemovedByAdmin(const QString& member) const {
  return u"An administrator removed "_s + member;
}

// `actor` comes first and `member` second; both are plain strings, so swapping them would compile
// and reverse the meaning.
QString AppLocalizations::messageSystemMadeMember(const QString& actor, const QString& member) const {
  return actor + u" made "_s + member + u" a member"_s;
}

QString AppLocalizations::messageSystemMadeOwnerByAdmin(const QString& member) const {
  return u"An administrator made "_s + member + u" the owner"_s;
}

// Mentions no cause, so it fits an ownership change where neither a person nor an administrator is
// to be named.
QString AppLocalizations::messageSystemNowOwner(const QString& member) const { return member + u" is now the owner"_s; }

QString AppLocalizations::messageSystemPinned(const QString& actor) const { return actor + u" pinned a message"_s; }

QString AppLocalizations::messageKindAlbumPhotos(int count) const {
  // The singular is a complete string of its own, so the noun and the number always change
  // together: 1 gives "1 photo", 4 gives "4 photos".
  return plural(count, u"1 photo"_s, n(count) + u" photos"_s);
}

QString AppLocalizations::messageKindAlbumVideos(int count) const {
  return plural(count, u"1 video"_s, n(count) + u" videos"_s);
}

QString AppLocalizations::messageKindAlbumMixed(int count) const {
  // The wording changes with the number as well as the noun: a single item is "1 photo or video",
  // while 3 are "3 photos and videos".
  return plural(count, u"1 photo or video"_s, n(count) + u" photos and videos"_s);
}

QString AppLocalizations::messageCallVoice(int minutes) const {
  // Zero minutes leaves the length out altogether, giving just "Voice call"; 1 gives "Voice call ·
  // 1 min" and 12 gives "Voice call · 12 min".
  return pluralWithZero(minutes, u"Voice call"_s, u"Voice call · 1 min"_s, u"Voice call · "_s + n(minutes) + u" min"_s);
}

// Follows the same three cases as messageCallVoice, so a change to the format of one has to be
// made in the other as well.
QString AppLocalizations::messageCallVideo(int minutes) const {
  return pluralWithZero(minutes, u"Video call"_s, u"Video call · 1 min"_s, u"Video call · "_s + n(minutes) + u" min"_s);
}

QString AppLocalizations::messageForwardedFrom(const QString& name) const { return u"Forwarded from "_s + name; }

// Starts in lower case because it is a part to be placed inside a longer spoken description, not a
// sentence of its own.
QString AppLocalizations::messageSemanticsReplyTo(const QString& name, const QString& text) const {
  return u"replying to "_s + name + u": "_s + text;
}

// No plural is involved, and zero is not special: it gives "All 0".
QString AppLocalizations::reactionTabAll(int count) const { return u"All "_s + n(count); }

// `reactions` is one string that already lists them; this method adds only the heading.
QString AppLocalizations::reactionSummary(const QString& reactions) const { return u"Reactions: "_s + reactions; }

// Chat header and presence.

QString AppLocalizations::chatHeaderMembers(int count) const {
  // The result also serves as the first argument of chatHeaderMembersOnline, which is why it
  // contains no separator.
  return plural(count, u"1 member"_s, n(count) + u" members"_s);
}

// `members` is a finished phrase and not a number: chatHeaderMembers(12) with 3 online gives "12
// members · 3 online". Passing only digits would leave the noun out.
QString AppLocalizations::chatHeaderMembersOnline(const QString& members, int online) const {
  return members + u" · "_s + n(online) + u" online"_s;
}

// Fits one person only, because of the verb "is"; several people go through
// chatHeaderManyTypingWord.
QString AppLocalizations::chatHeaderPersonTypingWord(const QString& name) const { return name + u" is typing"_s; }

// Has no singular form, so it expects at least two people; for one there is
// chatHeaderPersonTypingWord.
QString AppLocalizations::chatHeaderManyTypingWord(int count) const { return n(count) + u" people are typing"_s; }

QString AppLocalizations::chatLastSeenMinutesAgo(int minutes) const {
  // The whole sentence is repeated in both forms because the number sits in the middle: 1 gives
  // "last seen 1 minute ago", 5 gives "last seen 5 minutes ago".
  return plural(minutes, u"last seen 1 minute ago"_s, u"last seen "_s + n(minutes) + u" minutes ago"_s);
}

// `time` is already formatted, so the choice between a 12-hour and a 24-hour clock lies with the
// caller.
QString AppLocalizations::chatLastSeenTodayAt(const QString& time) const { return u"last seen today at "_s + time; }

QString AppLocalizations::chatLastSeenYesterdayAt(const QString& time) const {
  return u"last seen yesterday at "_s + time;
}

// Adds no "on" before the date, so the date text has to read well directly after "seen".
QString AppLocalizations::chatLastSeenOn(const QString& date) const { return u"last seen "_s + date; }

QString AppLocalizations::searchPersonOnline(const QString& name) const { return name + u" · online"_s; }

// Dates and relative times.

QString AppLocalizations::dateTodayAt(const QString& time) const { return u"Today, "_s + time; }

// Capitalised, for a line that begins with the day. Texts that need "yesterday" in mid-sentence,
// such as deviceLastActiveYesterday, write the word themselves.
QString AppLocalizations::dateYesterdayAt(const QString& time) const { return u"Yesterday, "_s + time; }

// Puts the date before the time, separated by a comma: "3 May" and "10:24" give "3 May, 10:24".
QString AppLocalizations::dateOnAt(const QString& date, const QString& time) const { return date + u", "_s + time; }

QString AppLocalizations::relativeMinutesAgo(int minutes) const {
  // Takes whole minutes and does not switch to hours: 90 gives "90 minutes ago", so the caller
  // picks the unit.
  return plural(minutes, u"1 minute ago"_s, n(minutes) + u" minutes ago"_s);
}

QString AppLocalizations::relativeHoursAgo(int hours) const {
  // Expects whole hours already divided down; 26 reads "26 hours ago", and the step to days is the
  // caller's.
  return plural(hours, u"1 hour ago"_s, n(hours) + u" hours ago"_s);
}

QString AppLocalizations::relativeDaysAgo(int days) const {
  // One day reads "1 day ago" and not "yesterday"; dateYesterday is a text of its own.
  return plural(days, u"1 day ago"_s, n(days) + u" days ago"_s);
}

// Composer, pins, forwarding and search.

QString AppLocalizations::composerReplyTo(const QString& name) const { return u"Reply to "_s + name; }

// Works for whatever number comes in: 0 gives "0 characters left", and a negative number keeps its
// minus sign in the plural form.
QString AppLocalizations::composerCharactersLeft(int left) const {
  return plural(left, u"1 character left"_s, n(left) + u" characters left"_s);
}

// The limit is a constant and not an argument, so this sentence can only quote the one value
// defined at the top.
QString AppLocalizations::composerCharacterLimitReached() const {
  // The one number in the catalogue shown with grouping ("4,096").
  return u"Limit of "_s + QLocale(localeName()).toString(kMessageTextLimit) + u" characters reached"_s;
}

// The query follows as typed; an empty one would leave the label ending after "matching".
QString AppLocalizations::mentionPickerLabel(const QString& query) const { return u"Members matching "_s + query; }

QString AppLocalizations::pinnedTitle(int count) const {
  // Zero would read "0 pinned messages", as no separate wording exists for a chat without pins.
  return plural(count, u"1 pinned message"_s, n(count) + u" pinned messages"_s);
}

// A complete phrase without a full stop, so that pinnedItemSemantics can take it as `pinner` and
// add its own.
QString AppLocalizations::pinnedBy(const QString& name) const { return u"Pinned by "_s + name; }

QString AppLocalizations::pinnedBarLabelOf(int index, int total) const {
  // `index` is printed as it comes and so has to start at 1: the second of five pins gives "Pinned
  // 2 of 5:". The closing colon leads into the message text.
  return u"Pinned "_s + n(index) + u" of "_s + n(total) + u":"_s;
}

QString AppLocalizations::pinnedBarSemantics(const QString& label, const QString& text) const {
  // `label` brings its own punctuation: "Pinned 2 of 5:" and "Hello" give "Pinned 2 of 5: Hello.
  // Go to the message."
  return label + u" "_s + text + u". Go to the message."_s;
}

QString AppLocalizations::pinnedItemSemantics(const QString& sender, const QString& time, const QString& text,
                                              const QString& pinner) const {
  // `pinner` is a whole phrase, such as the result of pinnedBy, and not just a name. The full
  // stops make a screen reader pause between the message and who pinned it.
  return sender + u", "_s + time + u", "_s + text + u". "_s + pinner + u"."_s;
}

// Names the chat the message comes from, not the one it is sent to.
QString AppLocalizations::forwardFrom(const QString& chat) const { return u"Forwarding from "_s + chat; }

QString AppLocalizations::forwardSelectedCount(int count) const {
  // Zero has a sentence of its own in place of "0 chats selected": 0 gives "No chats selected", 1
  // gives "1 chat selected" and 3 gives "3 chats selected".
  return pluralWithZero(count, u"No chats selected"_s, u"1 chat selected"_s, n(count) + u" chats selected"_s);
}

QString AppLocalizations::forwardDone(int count) const {
  // `count` is the number of chats, not of messages. For a single chat the number is left out:
  // "Message forwarded."
  return plural(count, u"Message forwarded."_s, u"Message forwarded to "_s + n(count) + u" chats."_s);
}

QString AppLocalizations::searchMatchCount(int index, int total) const {
  // The noun follows `total` and not `index`: 1 of 1 gives "1 of 1 match", while 1 of 7 gives "1
  // of 7 matches". `index` starts at 1.
  return n(index) + u" of "_s + plural(total, u"1 match"_s, n(total) + u" matches"_s);
}

// The plus sign marks the number as a lower bound, for a search that has not counted to the end:
// 100 gives "100+ matches".
QString AppLocalizations::searchMatchCountMore(int count) const { return n(count) + u"+ matches"_s; }

// Attachments and media.

QString AppLocalizations::attachTooLarge(const QString& file, const QString& size) const {
  // The general limits come first and the file second, so the file name opens the last sentence.
  // `size` is text with its unit, for example "120 MB".
  return kSizeLimits + file + u" is "_s + size + u"."_s;
}

QString AppLocalizations::attachTooLargeMany(int count) const {
  // Only for two or more files; a single file names itself through attachTooLarge.
  return kSizeLimits + n(count) + u" files are larger."_s;
}

QString AppLocalizations::attachUnreadable(int count) const {
  // The singular does not name the file, so this text needs only the number: 1 gives "The file
  // could not be opened.", 2 gives "2 files could not be opened."
  return plural(count, u"The file could not be opened."_s, n(count) + u" files could not be opened."_s);
}

QString AppLocalizations::dropTitle(const QString& chat) const { return u"Drop to send to "_s + chat; }

QString AppLocalizations::mediaPreviewTo(const QString& chat) const { return u"To "_s + chat; }

QString AppLocalizations::mediaPreviewDialogTitle(int count, const QString& chat) const {
  // The chat name is appended to both forms, because `plural` returns one of two finished strings
  // and knows nothing of what follows.
  return plural(count, u"Send 1 item to "_s + chat, u"Send "_s + n(count) + u" items to "_s + chat);
}

// `count` is how many items were dropped, not how many were picked: picking 13 with a limit of 10
// means passing 3, which gives "Only 10 can go in one message, so 3 were left out."
QString AppLocalizations::mediaPreviewLeftOut(int count) const {
  // The shared first half ends in a space, so both endings can follow it directly.
  const QString limit = u"Only "_s + n(kAlbumItemLimit) + u" can go in one message, so "_s;
  return plural(count, limit + u"1 was left out."_s, limit + n(count) + u" were left out."_s);
}

// `number` is a position that starts at 1 and not a quantity, so no plural is involved.
QString AppLocalizations::mediaPreviewPhotoNumber(int number) const { return u"Photo "_s + n(number); }

QString AppLocalizations::mediaPreviewVideoNumber(int number) const { return u"Video "_s + n(number); }

QString AppLocalizations::mediaPreviewPhotoOf(int index, int total) const {
  // Takes the position first and the total second; both are plain integers, so a swap would go
  // unnoticed by the compiler.
  return u"Photo "_s + n(index) + u" of "_s + n(total);
}

QString AppLocalizations::mediaPreviewVideoOf(int index, int total) const {
  return u"Video "_s + n(index) + u" of "_s + n(total);
}

// Also forms the end of mediaViewerWhenAndCount, so a change here shows in both places. `index`
// counts from 1.
QString AppLocalizations::mediaViewerCount(int index, int total) const { return n(index) + u" of "_s + n(total); }

QString AppLocalizations::mediaViewerWhenAndCount(const QString& date, const QString& time, int index,
                                                  int total) const {
  // Date, time and position in one line: "3 May", "10:24", 2 and 5 give "3 May, 10:24 · 2 of 5".
  return date + u", "_s + time + u" · "_s + mediaViewerCount(index, total);
}

QString AppLocalizations::photoViewerPhotoLabel(const QString& name) const { return u"Photo from "_s + name; }

// `count` is the number of items not shown, not the size of the album: nine items with four
// visible give "+5".
QString AppLocalizations::albumMore(int count) const { return u"+"_s + n(count); }

// Says in words what albumMore shows as a sign, since "+5" alone is unclear when read aloud. It
// takes the same number.
QString AppLocalizations::albumMoreSemantics(int count) const {
  return plural(count, u"1 more"_s, n(count) + u" more"_s);
}

// Expects a whole percentage and neither scales nor limits it: 42 gives "42%", so a fraction such
// as 0.42 has to be multiplied by 100 first.
QString AppLocalizations::albumItemPercent(int percent) const { return n(percent) + u"%"_s; }

// Counts items, while uploadSendingPercent reports the share of one upload. `index` is the item
// being sent, starting at 1.
QString AppLocalizations::albumSending(int index, int total) const {
  return u"Sending "_s + n(index) + u" of "_s + n(total);
}

// `count` covers only the failed photos, not the whole album: two failures out of six give "2
// photos not sent."
QString AppLocalizations::albumNotSentPhotos(int count) const {
  return plural(count, u"1 photo not sent."_s, n(count) + u" photos not sent."_s);
}

QString AppLocalizations::albumNotSentVideos(int count) const {
  return plural(count, u"1 video not sent."_s, n(count) + u" videos not sent."_s);
}

QString AppLocalizations::albumNotSentMixed(int count) const {
  // Uses "or" for one item and "and" for several, like messageKindAlbumMixed: 1 gives "1 photo or
  // video not sent."
  return plural(count, u"1 photo or video not sent."_s, n(count) + u" photos and videos not sent."_s);
}

// The percentage is printed as given, like in albumItemPercent; rounding and the range 0 to 100
// are up to the caller.
QString AppLocalizations::uploadSendingPercent(int percent) const { return u"Sending… "_s + n(percent) + u"%"_s; }

QString AppLocalizations::fileDownload(const QString& file) const { return u"Download "_s + file; }

// `place` may be a name or coordinates already turned into text; it is only appended.
QString AppLocalizations::locationMapLabel(const QString& place) const { return u"Map with a pin at "_s + place; }

// Takes whole metres, so a fractional accuracy has to be rounded before it gets here. The unit
// stays metres for large values too: 1500 gives "1500 m".
QString AppLocalizations::locationAccuracy(int metres) const { return u"Accurate to about "_s + n(metres) + u" m"_s; }

// Stickers.

QString AppLocalizations::stickerCount(int count) const {
  // The phrase has no separator of its own, so it can be passed on to stickerPackSubtitle.
  return plural(count, u"1 sticker"_s, n(count) + u" stickers"_s);
}

// `stickers` is a finished phrase and not a number: stickerCount(24) gives "24 stickers · Provided
// by your organisation".
QString AppLocalizations::stickerPackSubtitle(const QString& stickers) const {
  return stickers + u" · Provided by your organisation"_s;
}

// Includes the action as well as the sticker, so that a picture button is understood when read
// aloud.
QString AppLocalizations::stickerSendLabel(const QString& sticker) const { return u"Send sticker: "_s + sticker; }

QString AppLocalizations::stickerShowPackInPanel(const QString& pack) const {
  return u"Show "_s + pack + u" in my sticker panel"_s;
}

QString AppLocalizations::stickerPackSendHint(const QString& chat) const {
  return u"Tap a sticker to send it to "_s + chat + u"."_s;
}

// The same hint as stickerPackSendHint with "Click" for "Tap", for use with a mouse; the rest of
// the sentence has to stay equal.
QString AppLocalizations::stickerPackClickHint(const QString& chat) const {
  return u"Click a sticker to send it to "_s + chat + u"."_s;
}

// People, new chats, blocking and reports.

// People, new chats, blocking and reports: fixed texts.
QString AppLocalizations::newChatTitle() const { return u"New chat"_s; }
QString AppLocalizations::newChatSearchLabel() const { return u"Search people"_s; }
// Mentions both ways of searching; newChatNoResultsBody suggests the phone number again when a
// name finds nobody.
QString AppLocalizations::newChatSearchHint() const { return u"Search by name or phone"_s; }
QString AppLocalizations::newChatOfflineTitle() const { return u"Search needs a connection"_s; }
QString AppLocalizations::newChatOfflineBody() const {
  return u"Talvio cannot connect right now. People appear again when you are back online."_s;
}
// For a failed load, in contrast to newChatOfflineTitle, which tells the reader that the missing
// connection is the cause.
QString AppLocalizations::newChatFailedTitle() const { return u"People could not be loaded"_s; }
QString AppLocalizations::newChatFailedBody() const { return u"Something went wrong. Try again."_s; }
QString AppLocalizations::newChatNoResultsBody() const {
  return u"Check the spelling, or search by phone number. Only people with a Talvio account appear here."_s;
}
QString AppLocalizations::newChatPeopleHeader() const { return u"People"_s; }
QString AppLocalizations::newChatTypeToFind() const { return u"Type a name to find anyone."_s; }
QString AppLocalizations::newChatNewGroup() const { return u"New group"_s; }
// One sentence covers a failure to open the chat whatever its cause, so it suggests the connection
// without claiming that it is down.
QString AppLocalizations::newChatOpenFailed() const {
  return u"The chat could not be opened. Check your connection and try again."_s;
}
QString AppLocalizations::peopleTryAgain() const { return u"Try again"_s; }
QString AppLocalizations::peopleBack() const { return u"Back"_s; }
QString AppLocalizations::peopleClose() const { return u"Close"_s; }
QString AppLocalizations::peopleCancel() const { return u"Cancel"_s; }
QString AppLocalizations::peopleNoConnection() const { return u"No connection. Try again when you are back online."_s; }
QString AppLocalizations::personMoreOptions() const { return u"More options"_s; }
QString AppLocalizations::personCopyPhone() const { return u"Copy phone number"_s; }
QString AppLocalizations::personBlockUser() const { return u"Block user"_s; }
// Confirms something already done, so it belongs after the number has reached the clipboard.
QString AppLocalizations::personPhoneCopied() const { return u"Phone number copied."_s; }
QString AppLocalizations::personLoading() const { return u"Loading profile"_s; }
// Says "not available" where the account may no longer exist; personLoadFailedTitle is for a load
// that can be tried again.
QString AppLocalizations::personNotFoundTitle() const { return u"Profile not available"_s; }
QString AppLocalizations::personNotFoundBody() const {
  return u"This account may have been removed. Go back to your chats."_s;
}
QString AppLocalizations::personLoadFailedTitle() const { return u"Profile could not be loaded"_s; }
QString AppLocalizations::personLoadFailedBody() const { return u"Check your internet connection and try again."_s; }
QString AppLocalizations::personMessage() const { return u"Message"_s; }
QString AppLocalizations::personCall() const { return u"Call"_s; }
QString AppLocalizations::personVideo() const { return u"Video"_s; }
QString AppLocalizations::personMute() const { return u"Mute"_s; }
QString AppLocalizations::personUnmute() const { return u"Unmute"_s; }
QString AppLocalizations::personUnblock() const { return u"Unblock"_s; }
// In lower case, like personOnline, so both fit behind a name or another word, while
// personDeactivated and personSuspended are capitalised.
QString AppLocalizations::personBlocked() const { return u"blocked"_s; }
QString AppLocalizations::personOnline() const { return u"online"_s; }
QString AppLocalizations::personDeactivated() const { return u"Deactivated"_s; }
QString AppLocalizations::personSuspended() const { return u"Suspended"_s; }
QString AppLocalizations::personPhoneLabel() const { return u"Phone"_s; }
QString AppLocalizations::personJobTitleLabel() const { return u"Job title"_s; }
// Word for word the same as profileManagedNote; they are separate texts, so an edit to one has to
// be repeated in the other.
QString AppLocalizations::personManagedNote() const {
  return u"Your name, phone and job title are managed by your administrator."_s;
}
QString AppLocalizations::personProfileTitle() const { return u"Profile"_s; }
QString AppLocalizations::personCloseProfile() const { return u"Close profile"_s; }
// Covers both muting and unmuting, which is why it says "changed" and does not name a direction.
QString AppLocalizations::personMuteFailed() const {
  return u"Notifications for this chat could not be changed. Check your connection and try again."_s;
}
QString AppLocalizations::blockConfirm() const { return u"Block"_s; }
QString AppLocalizations::blockedUsersTitle() const { return u"Blocked users"_s; }
QString AppLocalizations::blockedUsersLoadFailedTitle() const { return u"Blocked users could not be loaded"_s; }
QString AppLocalizations::blockedUsersLoadFailedBody() const {
  return u"Check your internet connection and try again."_s;
}
QString AppLocalizations::blockedUsersLoading() const { return u"Loading blocked users"_s; }
QString AppLocalizations::blockedUsersEmptyTitle() const { return u"You have not blocked anyone"_s; }
// Quotes the menu entry as personBlockUser returns it, here and in the narrow version; renaming
// the entry means changing all three.
QString AppLocalizations::blockedUsersEmptyBodyWide() const {
  return u"To block someone, open their profile and choose Block user."_s;
}
// Adds the step through the menu at the top, which the wide version leaves out.
QString AppLocalizations::blockedUsersEmptyBodyNarrow() const {
  return u"To block someone, open their profile, tap the menu at the top and choose Block user."_s;
}
QString AppLocalizations::blockedUsersIntro() const {
  return u"People you block cannot send you messages or call you. They are not told."_s;
}
QString AppLocalizations::reportTitle() const { return u"Report message"_s; }
QString AppLocalizations::reportSend() const { return u"Send report"_s; }
QString AppLocalizations::reportReasonsTitle() const { return u"Why are you reporting this message?"_s; }
QString AppLocalizations::reportReasonSpam() const { return u"Spam or unwanted messages"_s; }
QString AppLocalizations::reportReasonHarassment() const { return u"Harassment or bullying"_s; }
QString AppLocalizations::reportReasonInappropriate() const { return u"Inappropriate content"_s; }
QString AppLocalizations::reportReasonOther() const { return u"Something else"_s; }
QString AppLocalizations::reportDetailsLabel() const { return u"Details (optional)"_s; }
QString AppLocalizations::reportDetailsHint() const { return u"Anything that helps the administrators understand"_s; }
QString AppLocalizations::reportGone() const { return u"This message is no longer available."_s; }
// Says that the report has gone out, so it is for the case where nothing else was asked for or the
// block worked too; reportSentBlockFailed handles the mixed result.
QString AppLocalizations::reportSentNote() const { return u"Report sent. An administrator will review it."_s; }
QString AppLocalizations::reportNetworkError() const {
  return u"Talvio cannot connect. Check your internet connection and try again."_s;
}
QString AppLocalizations::reportUnknownError() const { return u"Something went wrong. Try again."_s; }
// deleteAccountMessagesText and deleteAccountPointMessages quote this label in their sentences, so
// the three have to stay the same.
QString AppLocalizations::reportDeletedAccount() const { return u"Deleted account"_s; }

QString AppLocalizations::newChatResultCount(int count) const {
  // The plural is a different word and not an added "s": 1 gives "1 person", while 0 and 5 give "0
  // people" and "5 people".
  return plural(count, u"1 person"_s, n(count) + u" people"_s);
}

QString AppLocalizations::newChatNoResultsTitle(const QString& query) const {
  // Shows the query between quotation marks exactly as typed, as chatListNoResultsTitle does.
  return u"Nobody found for \""_s + query + u"\""_s;
}

QString AppLocalizations::newChatPersonUnavailable(const QString& name) const {
  // Takes the app name from appTitle and not from a literal, so a new name there also changes this
  // sentence.
  return name + u" can no longer use "_s + appTitle() + u"."_s;
}

QString AppLocalizations::peoplePickerSelectedCount(int count) const {
  // Nothing selected reads "Nobody selected" and not "0 people selected"; 1 gives "1 person
  // selected" and 3 gives "3 people selected".
  return pluralWithZero(count, u"Nobody selected"_s, u"1 person selected"_s, n(count) + u" people selected"_s);
}

QString AppLocalizations::peoplePickerRemove(const QString& name) const { return u"Remove "_s + name; }

// Adds the name to the wording of personMoreOptions, so that several such buttons on one screen
// can be told apart when read aloud.
QString AppLocalizations::personMoreOptionsFor(const QString& name) const { return u"More options for "_s + name; }

QString AppLocalizations::blockConfirmTitle(const QString& name) const { return u"Block "_s + name + u"?"_s; }

QString AppLocalizations::blockConfirmBody(const QString& name) const {
  // The name is repeated where a pronoun would stand, so the text needs no knowledge of the
  // person's gender.
  return name + u" will not be able to send you messages or call you. "_s + name +
         u" is not told. You will still see each other's messages in groups."_s;
}

QString AppLocalizations::blockFailed(const QString& name) const {
  // Begins with the name, so a blank one would leave the sentence without a subject.
  return name + u" could not be blocked. Check your connection and try again."_s;
}

QString AppLocalizations::unblockFailed(const QString& name) const {
  return name + u" could not be unblocked. Check your connection and try again."_s;
}

QString AppLocalizations::unblockedNote(const QString& name) const {
  // Announces a completed change, so it should follow a successful unblock; unblockFailed is the
  // text for the other result.
  return name + u" unblocked. You can message each other again."_s;
}

QString AppLocalizations::blockedChatNote(const QString& name) const {
  // Says that contact is closed in both directions, although only one side did the blocking.
  return u"You blocked "_s + name + u". You cannot message or call each other."_s;
}

QString AppLocalizations::unblockPersonLabel(const QString& name) const { return u"Unblock "_s + name; }

QString AppLocalizations::reportAlsoBlock(const QString& name) const { return u"Also block "_s + name; }

QString AppLocalizations::reportSentBlockFailed(const QString& name) const {
  // For two actions with different results: the report went through and the block did not. Showing
  // it when the report itself failed would be untrue.
  return u"Report sent. "_s + name + u" could not be blocked. Try again from their profile."_s;
}

QString AppLocalizations::reportPrivacyNote(const QString& name) const {
  // `name` is the author of the reported message, the person who is not told; it is not the name
  // of the one reporting.
  return u"This message, who sent it and your name are sent to your organisation's administrators. "_s + name +
         u" is not told that you reported it."_s;
}

// Groups.

QString AppLocalizations::groupInfoOwnedBy(const QString& members, const QString& owner) const {
  // `members` is a finished phrase such as "12 members", and `owner` follows as given: "12 members
  // · owned by" and then the name.
  return members + u" · owned by "_s + owner;
}

QString AppLocalizations::groupInfoViewAllMembers(int count) const {
  // A single member drops the word "all": 1 gives "View 1 member", while 12 gives "View all 12
  // members".
  return plural(count, u"View 1 member"_s, u"View all "_s + n(count) + u" members"_s);
}

QString AppLocalizations::memberActionsLabel(const QString& name) const { return u"Actions for "_s + name; }

// Confirms the change to the person who made it and ends in a full stop, unlike the system lines
// in the chat, which have none.
QString AppLocalizations::memberMadeAdmin(const QString& name) const { return name + u" is now an admin."_s; }

QString AppLocalizations::memberRemovedAdmin(const QString& name) const { return name + u" is no longer an admin."_s; }

QString AppLocalizations::memberRemoveTitle(const QString& member, const QString& group) const {
  // The order is member first and group second. Both are strings, so swapping them would ask to
  // remove the group from the person.
  return u"Remove "_s + member + u" from "_s + group + u"?"_s;
}

QString AppLocalizations::memberRemoved(const QString& name) const { return name + u" was removed from the group."_s; }

QString AppLocalizations::memberNoLongerBody(const QString& group) const {
  // Names two possible causes, because the same text is used whether the reader was removed or
  // left the group elsewhere.
  return u"You were removed from "_s + group +
         u", or left it on another device. Its messages are no longer on this device."_s;
}

QString AppLocalizations::leaveGroupTitle(const QString& group) const { return u"Leave "_s + group + u"?"_s; }

QString AppLocalizations::leaveGroupBodyNewAdmin(const QString& name) const {
  // `name` is the member who takes over, so that person must be settled before the question is
  // shown.
  return u"You will stop receiving its messages. You are its only admin, so "_s + name + u" will become an admin."_s;
}

QString AppLocalizations::leaveGroupBodyNewOwner(const QString& name) const {
  // The owner's case, which speaks of passing on ownership and not the admin role; it too needs
  // the successor's name beforehand.
  return u"You will stop receiving its messages. You own this group, so "_s + name + u" will become its owner."_s;
}

// Past tense, so it suits the moment after leaving has succeeded; leaveGroupTitle asks the
// question before it.
QString AppLocalizations::leaveGroupDone(const QString& group) const { return u"You left "_s + group + u"."_s; }

// Calls.

QString AppLocalizations::callScreenCalling(const QString& name) const { return u"Calling "_s + name; }

QString AppLocalizations::callScreenIncoming(const QString& name) const { return u"Incoming call from "_s + name; }

QString AppLocalizations::callScreenVideo(const QString& name) const { return u"Video call with "_s + name; }

// Also the opening words of callBarDesktop and callBarDesktopUntimed, which write them out again,
// so a new wording has to be repeated there.
QString AppLocalizations::callScreenOnCall(const QString& name) const { return u"On a call with "_s + name; }

QString AppLocalizations::callLockedSemantics(const QString& title, const QString& status) const {
  // `title` and `status` are finished phrases joined by commas, so that they are read aloud as one
  // announcement.
  return u"Phone locked, "_s + title + u", "_s + status;
}

QString AppLocalizations::callCardVoiceSemantics(const QString& name) const {
  // States the kind of call, which callScreenIncoming leaves out, because a listener cannot see an
  // icon.
  return u"Incoming voice call from "_s + name;
}

QString AppLocalizations::callCardVideoSemantics(const QString& name) const {
  return u"Incoming video call from "_s + name;
}

QString AppLocalizations::callPipSemantics(const QString& name) const {
  // Describes what pressing does and not what is shown, since the small video picture says nothing
  // when read aloud.
  return u"Return to the video call with "_s + name;
}

QString AppLocalizations::callBarVoice(const QString& duration) const {
  // `duration` is ready-made text such as "2:05"; the method has to be called again for the time
  // to move on.
  return u"Tap to return to the call · "_s + duration;
}

QString AppLocalizations::callBarVideo(const QString& duration) const {
  return u"Tap to return to the video call · "_s + duration;
}

QString AppLocalizations::callBarDesktop(const QString& name, const QString& duration) const {
  // Needs a duration with text in it: an empty one would leave two dots in a row. Before there is
  // a time to show, callBarDesktopUntimed fits.
  return u"On a call with "_s + name + u" · "_s + duration + u" · Click to return"_s;
}

QString AppLocalizations::callBarDesktopUntimed(const QString& name) const {
  // The same bar without a time, so the two texts have to be kept alike in their remaining parts.
  return u"On a call with "_s + name + u" · Click to return"_s;
}

// `duration` is the length of the finished call, formatted by the caller.
QString AppLocalizations::callStatusEnded(const QString& duration) const { return u"Call ended · "_s + duration; }

QString AppLocalizations::callWindowCloseBody(const QString& name) const {
  // Warns before the window closes; the name tells the reader which call would end.
  return u"Closing this window ends your call with "_s + name + u"."_s;
}

QString AppLocalizations::callRemoteCameraOff(const QString& name) const { return name + u" turned off the camera"_s; }

// A short label made of the name and the word "video"; callRemoteVideoSemantics has the fuller
// wording, "Video of" and the name.
QString AppLocalizations::callRemoteVideoLabel(const QString& name) const { return name + u" video"_s; }

QString AppLocalizations::callRemoteVideoSemantics(const QString& name) const { return u"Video of "_s + name; }

QString AppLocalizations::callsCallPerson(const QString& name) const { return u"Call "_s + name; }

QString AppLocalizations::callsDetailWithOutcome(const QString& first, const QString& second,
                                                 const QString& outcome) const {
  // All three parts need text, as the dots between them are written in any case.
  return first + u" · "_s + second + u" · "_s + outcome;
}

// `minutes` is what remains after the full hours, from 0 to 59, and not the total: 95 minutes are
// passed as 1 and 35 and give "1 h 35 min". Exactly 60 are passed as 1 and 0 and give "1 h".
QString AppLocalizations::callsDurationHours(int hours, int minutes) const {
  // Abbreviated units have no singular form.
  return minutes == 0 ? n(hours) + u" h"_s : n(hours) + u" h "_s + n(minutes) + u" min"_s;
}

// For lengths under an hour; 75 would read "75 min", as nothing is converted here.
QString AppLocalizations::callsDurationMinutes(int minutes) const { return n(minutes) + u" min"_s; }

QString AppLocalizations::callSemanticsIncoming(const QString& call, const QString& time) const {
  // The direction is spelled out as a word, so the meaning does not depend on an arrow or a
  // colour. `call` is a finished description and comes first.
  return call + u", incoming, "_s + time;
}

QString AppLocalizations::callSemanticsOutgoing(const QString& call, const QString& time) const {
  return call + u", outgoing, "_s + time;
}

QString AppLocalizations::navCallsMissed(int count) const {
  // Zero would read "0 missed calls", so the label should be left out when nothing was missed.
  return plural(count, u"1 missed call"_s, n(count) + u" missed calls"_s);
}

// Account, devices and security.

QString AppLocalizations::deleteAccountConfirmBody(const QString& name, const QString& phone) const {
  // Repeats name and phone so that the reader sees which account the password is asked for; both
  // are inserted unformatted.
  return u"Enter your password to delete the account for "_s + name + u", "_s + phone + u"."_s;
}

// Account forms: change password, new password, delete account, profile.
QString AppLocalizations::accountFormsCancel() const { return u"Cancel"_s; }
QString AppLocalizations::accountFormsClose() const { return u"Close"_s; }
QString AppLocalizations::changePasswordTitle() const { return u"Change password"_s; }
QString AppLocalizations::changePasswordCurrentLabel() const { return u"Current password"_s; }
QString AppLocalizations::changePasswordCurrentHint() const { return u"Enter your current password"_s; }
QString AppLocalizations::changePasswordNewLabel() const { return u"New password"_s; }
// The 8 is typed into this text and into authPasswordCreate, authPasswordTooShort and
// requestAccessPasswordHint, with no shared constant; a new minimum has to reach all four.
QString AppLocalizations::changePasswordNewHint() const { return u"At least 8 characters"_s; }
QString AppLocalizations::changePasswordConfirmLabel() const { return u"Confirm new password"_s; }
QString AppLocalizations::changePasswordConfirmHint() const { return u"Enter it again"_s; }
QString AppLocalizations::changePasswordSave() const { return u"Save password"_s; }
// Announces an effect of saving, which newPasswordSubtitle and profilePasswordChanged describe as
// well; the three have to match what saving a password does.
QString AppLocalizations::changePasswordOtherDevices() const { return u"Your other devices will be signed out."_s; }
QString AppLocalizations::newPasswordTitle() const { return u"Create a new password"_s; }
QString AppLocalizations::newPasswordSubtitle() const {
  return u"Your other devices will be signed out when you save."_s;
}
// For a password chosen by someone else; authNewPasswordSameAsAdminSet is the matching complaint
// when that same password is entered again.
QString AppLocalizations::newPasswordAdministratorSet() const {
  return u"An administrator set your password. Choose your own password to continue."_s;
}
QString AppLocalizations::deleteAccountTitle() const { return u"Delete account"_s; }
QString AppLocalizations::deleteAccountWhatIsDeleted() const { return u"What is deleted"_s; }
QString AppLocalizations::deleteAccountWhatStays() const { return u"What stays"_s; }
QString AppLocalizations::deleteAccountProfileTitle() const { return u"Your account and profile"_s; }
QString AppLocalizations::deleteAccountProfileText() const { return u"Your name, phone number, photo and password."_s; }
QString AppLocalizations::deleteAccountSignInsTitle() const { return u"Your sign-ins"_s; }
QString AppLocalizations::deleteAccountSignInsText() const {
  return u"Every phone and computer is signed out straight away."_s;
}
QString AppLocalizations::deleteAccountGroupsTitle() const { return u"Your place in groups"_s; }
QString AppLocalizations::deleteAccountGroupsText() const {
  return u"You leave every group. A group you own passes to one of its admins."_s;
}
QString AppLocalizations::deleteAccountMessagesTitle() const { return u"Messages you already sent"_s; }
// The quotation marks enclose the label from reportDeletedAccount, written out here by hand, so a
// new label has to be copied in.
QString AppLocalizations::deleteAccountMessagesText() const {
  return u"They stay in other people's chats, shown as from \"Deleted account\"."_s;
}
QString AppLocalizations::deleteAccountCannotBeUndone() const {
  return u"This cannot be undone. To use Talvio again you would need a new account from your administrator."_s;
}
QString AppLocalizations::deleteAccountContinue() const { return u"Continue"_s; }
QString AppLocalizations::deleteAccountKeep() const { return u"Keep my account"_s; }
QString AppLocalizations::deleteAccountPasswordLabel() const { return u"Password"_s; }
QString AppLocalizations::deleteAccountPasswordHint() const { return u"Enter your password"_s; }
// The version for the dialog, which adds why the password is wanted; deleteAccountPasswordHint is
// the plain one.
QString AppLocalizations::deleteAccountPasswordHintDialog() const { return u"Enter your password to confirm"_s; }
QString AppLocalizations::deleteAccountConfirmButton() const { return u"Delete my account"_s; }
QString AppLocalizations::deleteAccountConfirmHeading() const { return u"Confirm it is you"_s; }
// Speaks of tapping a button, while deleteAccountDialogNote says "confirm"; both warn that no
// further question follows.
QString AppLocalizations::deleteAccountConfirmNote() const {
  return u"Your account is deleted as soon as you tap the button."_s;
}
QString AppLocalizations::deleteAccountDialogTitle() const { return u"Delete your account?"_s; }
QString AppLocalizations::deleteAccountPointProfile() const {
  return u"Your account, profile and password are deleted."_s;
}
// Tells the same fact as deleteAccountMessagesTitle and deleteAccountMessagesText in a single
// sentence, for a list of points.
QString AppLocalizations::deleteAccountPointMessages() const {
  return u"Messages you already sent stay in other people's chats, shown as from \"Deleted account\"."_s;
}
QString AppLocalizations::deleteAccountDialogNote() const {
  return u"This cannot be undone. Your account is deleted as soon as you confirm."_s;
}
// Also says that the account still exists, as a reader could otherwise doubt it after pressing a
// delete button.
QString AppLocalizations::deleteAccountWrongPassword() const {
  return u"That password is not correct. Your account has not been deleted."_s;
}
QString AppLocalizations::deleteAccountLastOwner() const {
  return u"You are the only owner of your organisation's Talvio, so your account cannot be deleted. Make another administrator an owner first."_s;
}
QString AppLocalizations::profileTitle() const { return u"Profile"_s; }
// Reports two effects at once, so it is right only when the other devices have been signed out as
// well.
QString AppLocalizations::profilePasswordChanged() const {
  return u"Your password was changed, and your other devices were signed out."_s;
}
QString AppLocalizations::profileManagedNote() const {
  return u"Your name, phone and job title are managed by your administrator."_s;
}
QString AppLocalizations::profileSignOutButton() const { return u"Sign out of this computer"_s; }
QString AppLocalizations::profileSignOutTitle() const { return u"Sign out of this computer?"_s; }
QString AppLocalizations::profileSignOutBody() const {
  return u"You will need your phone number and password to sign in again, and this computer may need approval."_s;
}
QString AppLocalizations::profileSignOutConfirm() const { return u"Sign out"_s; }
// Says "everywhere", in contrast to profileSignOutTitle, which concerns this computer alone.
QString AppLocalizations::profileDeleteAccountText() const {
  return u"Removes your account and signs you out everywhere. This cannot be undone."_s;
}
QString AppLocalizations::profileName() const { return u"Name"_s; }
QString AppLocalizations::profilePhone() const { return u"Phone"_s; }
QString AppLocalizations::profileJobTitle() const { return u"Job title"_s; }

QString AppLocalizations::devicesIntro(int limit) const {
  // Only the noun phrase goes through `plural`, since the sentence around it is the same for each
  // number: 1 ends in "up to 1 device." and 5 in "up to 5 devices." Without a limit,
  // devicesIntroNoLimit is the text to use.
  return u"These devices are signed in to your account. You can use up to "_s +
         plural(limit, u"1 device"_s, n(limit) + u" devices"_s) + u"."_s;
}

QString AppLocalizations::deviceLimitBody(int limit) const {
  // The body to go under blockedDeviceLimitTitle, adding the number that the title leaves out: a
  // limit of 3 reads "allows 3 devices per person."
  return u"Your organisation allows "_s + plural(limit, u"1 device"_s, n(limit) + u" devices"_s) +
         u" per person. Sign out of one on another device, then try again."_s;
}

QString AppLocalizations::devicesSignOutAllBodyDesktop(const QString& devices) const {
  // "Will be" fits one device as well as several, so `devices` may be a single name or a list
  // joined with devicesNamesAnd.
  return devices + u" will be signed out now. This computer stays signed in."_s;
}

QString AppLocalizations::devicesSignOutAllBodyPhone(const QString& devices) const {
  // Differs from the desktop version only in calling this device a phone; edits belong in both.
  return devices + u" will be signed out now. This phone stays signed in."_s;
}

QString AppLocalizations::devicesSignOutAllRejects(const QString& device) const {
  // An extra sentence for a sign-in that still waits for approval; `device` is the one that asked,
  // not one already signed in.
  return u"The request from "_s + device + u" will be rejected."_s;
}

// `ago` is a complete phrase, such as the result of relativeMinutesAgo: 5 minutes gives "Active 5
// minutes ago".
QString AppLocalizations::deviceActiveAgo(const QString& ago) const { return u"Active "_s + ago; }

QString AppLocalizations::deviceLastActiveYesterday(const QString& time) const {
  // Writes "yesterday" itself because dateYesterdayAt starts with a capital letter, which would be
  // wrong after "active".
  return u"Last active yesterday, "_s + time;
}

// Date and time are joined by a comma, as in dateOnAt, but behind the words "Last active".
QString AppLocalizations::deviceLastActiveOn(const QString& date, const QString& time) const {
  return u"Last active "_s + date + u", "_s + time;
}

// Devices screen.
QString AppLocalizations::devicesTitle() const { return u"Devices"_s; }
QString AppLocalizations::devicesIntroNoLimit() const { return u"These devices are signed in to your account."_s; }
QString AppLocalizations::deviceActiveNow() const { return u"Active now"_s; }
QString AppLocalizations::deviceDetailJoin(const QString& os, const QString& activity) const {
  // Both parts are ready-made: the system's name and an activity text such as deviceActiveNow or
  // the result of deviceActiveAgo.
  return os + u" · "_s + activity;
}
// `first` may itself be a list separated by commas, so three devices come out as "A, B and C".
QString AppLocalizations::devicesNamesAnd(const QString& first, const QString& last) const {
  return first + u" and "_s + last;
}
QString AppLocalizations::devicesSignOut() const { return u"Sign out"_s; }
QString AppLocalizations::devicesSignOutAll() const { return u"Sign out all other devices"_s; }
QString AppLocalizations::devicesSignOutAllTitle() const { return u"Sign out all other devices?"_s; }
QString AppLocalizations::devicesSignOutAllConfirm() const { return u"Sign out devices"_s; }
// The sentence that also closes devicesSignOutAllBodyDesktop; a change of wording has to be made
// in both.
QString AppLocalizations::devicesStaysSignedInDesktop() const { return u"This computer stays signed in."_s; }
QString AppLocalizations::devicesStaysSignedInPhone() const { return u"This phone stays signed in."_s; }
QString AppLocalizations::devicesSignOutHint() const {
  return u"If you do not recognise a device, sign it out and change your password."_s;
}
QString AppLocalizations::devicesApprovalFailed() const {
  // Offers two possible reasons because the text receives no detail about the failure; it fits
  // only the approving of a device.
  return u"The device could not be approved. It may have been answered already, or you have reached the device limit."_s;
}
QString AppLocalizations::devicesRetry() const { return u"Try again"_s; }

QString AppLocalizations::errorRateLimitedSeconds(int seconds) const {
  // The wait is put in words as given: 1 gives "in 1 second." and 45 gives "in 45 seconds." Longer
  // waits stay in seconds unless the caller picks errorRateLimitedMinutes.
  return u"Too many attempts. Try again in "_s + plural(seconds, u"1 second"_s, n(seconds) + u" seconds"_s) + u"."_s;
}

QString AppLocalizations::errorRateLimitedMinutes(int minutes) const {
  // Takes whole minutes. A wait that was cut down to 0 would read "0 minutes", so a remainder has
  // to be rounded up before the call.
  return u"Too many attempts. Try again in "_s + plural(minutes, u"1 minute"_s, n(minutes) + u" minutes"_s) + u"."_s;
}

QString AppLocalizations::pinDotsLabel(int entered) const {
  // Tells a screen reader how far the entry has got without giving the digits: two entered read "2
  // of 4 digits entered".
  return n(entered) + u" of "_s + n(kPinLength) + u" digits entered"_s;
}

QString AppLocalizations::pinTriesLeft(int left) const {
  // `left` is how many wrong entries remain before the phone is signed out. The verb changes with
  // the number, so both forms are whole sentences: 1 uses "signs", 3 gives "3 more wrong PINs sign
  // this phone out."
  return u"Wrong PIN. "_s + plural(left, u"One more wrong PIN signs this phone out."_s,
                                   n(left) + u" more wrong PINs sign this phone out."_s);
}

QString AppLocalizations::pinWait(int seconds) const {
  // `seconds` is the time still to wait; the sentence is fixed once built, so a countdown has to
  // ask for it again at each step.
  return u"Too many wrong PINs. Try again in "_s + plural(seconds, u"1 second"_s, n(seconds) + u" seconds"_s) + u"."_s;
}

QString AppLocalizations::autoLockAfterSeconds(int seconds) const {
  // Begins with a capital "After" because it is a choice in a list, next to
  // appLockAutoLockImmediately, which stands for no delay.
  return u"After "_s + plural(seconds, u"1 second"_s, n(seconds) + u" seconds"_s);
}

QString AppLocalizations::autoLockAfterMinutes(int minutes) const {
  // Shows minutes only as they are passed: 60 gives "After 60 minutes", while "After 1 hour" comes
  // from autoLockAfterHours.
  return u"After "_s + plural(minutes, u"1 minute"_s, n(minutes) + u" minutes"_s);
}

QString AppLocalizations::autoLockAfterHours(int hours) const {
  // Only full hours can be said here; one and a half hours would have to be passed to
  // autoLockAfterMinutes as 90.
  return u"After "_s + plural(hours, u"1 hour"_s, n(hours) + u" hours"_s);
}

// App lock: the lock screen, the PIN setup screen and the app lock settings.
QString AppLocalizations::pinLockTitle() const { return u"Enter your PIN"_s; }
QString AppLocalizations::pinLockSubtitle() const { return u"Talvio is locked."_s; }
QString AppLocalizations::pinForgotSignOut() const { return u"Forgot PIN? Sign out"_s; }
QString AppLocalizations::pinSignOutTitle() const { return u"Sign out of this device?"_s; }
// Mentions the new PIN, which profileSignOutBody does not, since this question follows from a
// forgotten one.
QString AppLocalizations::pinSignOutBody() const {
  return u"You will need your phone number and password to sign in again, and you will create a new PIN."_s;
}
QString AppLocalizations::pinSignOutConfirm() const { return u"Sign out"_s; }
// For a check that could not be carried out, which is not the same as a wrong PIN;
// pinWrongTryAgain and pinTriesLeft cover that.
QString AppLocalizations::pinCheckFailed() const {
  return u"Talvio could not check the PIN. Try again, or sign out."_s;
}
// Gives no number of tries, in contrast to pinTriesLeft, so it fits when no count is to be shown.
QString AppLocalizations::pinWrongTryAgain() const { return u"Wrong PIN. Try again."_s; }
// Says "for now" because the PIN still works; appLockBiometricsTurnedOff is the lasting case,
// decided by an administrator.
QString AppLocalizations::pinBiometricLockedOut() const {
  return u"Fingerprint and face unlock are locked for now. Use your PIN."_s;
}
QString AppLocalizations::pinUnlockWithFace() const { return u"Unlock with face"_s; }
QString AppLocalizations::pinUnlockWithFingerprint() const { return u"Unlock with fingerprint"_s; }
QString AppLocalizations::pinBiometricUnlockReason() const { return u"Unlock Talvio"_s; }
QString AppLocalizations::pinBiometricTurnOnReason() const {
  return u"Turn on fingerprint or face unlock for Talvio"_s;
}
QString AppLocalizations::pinDeleteLastDigit() const { return u"Delete last digit"_s; }
QString AppLocalizations::pinSetupCurrentTitle() const { return u"Enter your current PIN"_s; }
// Completes pinSetupCurrentTitle when the lock is being turned off; when the PIN is being changed,
// pinSetupCurrentSubtitle takes its place.
QString AppLocalizations::pinSetupCurrentSubtitleTurnOff() const { return u"App lock turns off when it is right."_s; }
QString AppLocalizations::pinSetupCurrentSubtitle() const { return u"Then choose a new one."_s; }
QString AppLocalizations::pinSetupCreateTitle() const { return u"Create a PIN"_s; }
QString AppLocalizations::pinSetupCreateSubtitle() const { return u"You will enter it each time you open Talvio."_s; }
QString AppLocalizations::pinSetupConfirmTitle() const { return u"Enter the PIN again"_s; }
// The number of digits is part of the literal and does not follow kPinLength.
QString AppLocalizations::pinSetupConfirmSubtitle() const { return u"Type the same 4 digits to confirm it."_s; }
QString AppLocalizations::pinSetupBack() const { return u"Back"_s; }
QString AppLocalizations::pinSetupPolicyNote() const { return u"Your administrator requires app lock on phones."_s; }
// Sends the reader back to the first of the two entries, so the screen has to return to creating a
// PIN and not only clear the second entry.
QString AppLocalizations::pinSetupMismatch() const { return u"The PINs did not match. Create a PIN again."_s; }
QString AppLocalizations::pinSetupSaveFailed() const { return u"The PIN could not be saved. Try again."_s; }
QString AppLocalizations::appLockChangeFailed() const { return u"The change could not be saved. Try again."_s; }
QString AppLocalizations::appLockTitle() const { return u"App lock"_s; }
QString AppLocalizations::appLockToggleSubtitle() const { return u"Ask for a PIN when Talvio opens."_s; }
QString AppLocalizations::appLockBiometricsTitle() const { return u"Unlock with fingerprint or face"_s; }
QString AppLocalizations::appLockBiometricsSubtitle() const {
  return u"Use the biometrics set up on this phone instead of the PIN."_s;
}
QString AppLocalizations::appLockChangePin() const { return u"Change PIN"_s; }
QString AppLocalizations::appLockAutoLockTitle() const { return u"Lock automatically"_s; }
QString AppLocalizations::appLockAutoLockImmediately() const { return u"Immediately"_s; }
// Reports a failed attempt to turn the feature on and says that it stays off, so the switch must
// not show it as on.
QString AppLocalizations::appLockBiometricsNotRecognised() const {
  return u"Your fingerprint or face was not recognised, so it was not turned on. Try again."_s;
}
QString AppLocalizations::appLockBiometricsSetUpFirst() const {
  return u"Set up a fingerprint or face in your phone's settings first."_s;
}
QString AppLocalizations::appLockBiometricsTurnedOff() const {
  return u"Your administrator has turned off fingerprint and face unlock. Use your PIN."_s;
}
// Speaks of every device, while pinSetupPolicyNote speaks of phones; they describe different
// reaches of the rule and are not interchangeable.
QString AppLocalizations::appLockRequiredNote() const {
  return u"Your administrator requires app lock on every device. You can change the PIN but not turn the lock off."_s;
}

// Sign-in and account forms.
QString AppLocalizations::authPhoneRequired() const { return u"Enter your phone number."_s; }
// The example has the same digits as signInUsernameHint and signInUsernameInvalid and no country
// code, which phoneCountryPrefix supplies separately.
QString AppLocalizations::authPhoneInvalid() const {
  return u"Enter a Cambodian phone number, for example 12 345 678."_s;
}
QString AppLocalizations::authNameRequired() const { return u"Enter your full name."_s; }
QString AppLocalizations::authPasswordRequired() const { return u"Enter your password."_s; }
// For a field left empty when creating a password; authPasswordTooShort is for one that has text
// but not enough of it.
QString AppLocalizations::authPasswordCreate() const { return u"Create a password of at least 8 characters."_s; }
QString AppLocalizations::authPasswordTooShort() const { return u"Use at least 8 characters."_s; }
QString AppLocalizations::authNewPasswordRequired() const { return u"Enter a new password."_s; }
QString AppLocalizations::authNewPasswordSameAsCurrent() const {
  return u"Choose a password different from your current one."_s;
}
QString AppLocalizations::authNewPasswordSameAsAdminSet() const {
  return u"Choose a password different from the one an administrator set."_s;
}
QString AppLocalizations::authCurrentPasswordRequired() const { return u"Enter your current password."_s; }
QString AppLocalizations::authCurrentPasswordIncorrect() const {
  return u"The current password is not right. Check it and try again."_s;
}
QString AppLocalizations::authPasswordsMismatch() const {
  return u"The two passwords do not match. Enter them again."_s;
}
// Names both fields, so the reader is not told which of the two was wrong.
QString AppLocalizations::authInvalidCredentials() const {
  return u"The username or password is not right. Check them and try again."_s;
}
// The same sentence as reportNetworkError, stored separately, so a change to one does not reach
// the other.
QString AppLocalizations::authNetworkError() const {
  return u"Talvio cannot connect. Check your internet connection and try again."_s;
}
// Covers an existing account as well as an earlier request, since it offers signing in and
// contacting an administrator side by side.
QString AppLocalizations::authAlreadyRequested() const {
  return u"This number already has an account or a request. Sign in instead, or contact an administrator."_s;
}
QString AppLocalizations::authRequestsClosed() const {
  return u"Access requests are turned off. Contact an administrator for an account."_s;
}
QString AppLocalizations::authUnknownError() const { return u"Something went wrong. Try again."_s; }
// For a wait of unknown length; when the number is known, errorRateLimitedSeconds or
// errorRateLimitedMinutes says it exactly.
QString AppLocalizations::errorRateLimitedUnknown() const {
  return u"Too many attempts. Wait a few minutes, then try again."_s;
}

// Gate screens before sign-in.
QString AppLocalizations::signInSubtitle() const { return u"Private chat for your organisation."_s; }
QString AppLocalizations::signInApprovedTitle() const { return u"Your request was approved"_s; }
QString AppLocalizations::signInApprovedBody() const {
  return u"Sign in with your username and the password you chose."_s;
}
QString AppLocalizations::signInUsernameLabel() const { return u"Username"_s; }
// Shows the number without a prefix, as the country code has its own text in phoneCountryPrefix.
QString AppLocalizations::signInUsernameHint() const { return u"12 345 678"_s; }
QString AppLocalizations::phoneCountryPrefix() const { return u"+855"_s; }
QString AppLocalizations::signInPasswordLabel() const { return u"Password"_s; }
QString AppLocalizations::signInPasswordHint() const { return u"Enter your password"_s; }
// For an empty field, while signInUsernameInvalid answers an entry that has the wrong form and
// therefore adds an example.
QString AppLocalizations::signInUsernameRequired() const { return u"Enter your username."_s; }
QString AppLocalizations::signInUsernameInvalid() const { return u"Enter a valid username, for example 12 345 678."_s; }
QString AppLocalizations::signInSubmit() const { return u"Sign in"_s; }
QString AppLocalizations::signInRequestAccess() const { return u"Request access"_s; }
QString AppLocalizations::signInContactSupport() const { return u"Contact support"_s; }
QString AppLocalizations::signInFooterDeviceApproval() const {
  return u"After you sign in, approve this computer from a device where you are already signed in."_s;
}
QString AppLocalizations::signInFooterAdminApproval() const {
  return u"Only people approved by an administrator can sign in."_s;
}
QString AppLocalizations::requestAccessTitle() const { return u"Request access"_s; }
QString AppLocalizations::requestAccessIntro() const {
  return u"Tell us who you are. An administrator will review your request before you can sign in."_s;
}
// Drops the opening request of requestAccessIntro and keeps its second sentence, so the part about
// the review has to stay equal in both.
QString AppLocalizations::requestAccessIntroShort() const {
  return u"An administrator will review your request before you can sign in."_s;
}
QString AppLocalizations::requestAccessNameLabel() const { return u"Full name"_s; }
QString AppLocalizations::requestAccessPhoneLabel() const { return u"Phone number"_s; }
QString AppLocalizations::requestAccessPhoneNote() const { return u"Use the number your organisation has on file."_s; }
QString AppLocalizations::requestAccessPasswordLabel() const { return u"Create a password"_s; }
QString AppLocalizations::requestAccessPasswordHint() const { return u"At least 8 characters"_s; }
QString AppLocalizations::requestAccessSubmit() const { return u"Send request"_s; }
QString AppLocalizations::requestAccessBack() const { return u"Back to sign in"_s; }
QString AppLocalizations::requestAccessFooter() const {
  return u"You will not see any chats until your request is approved."_s;
}
QString AppLocalizations::pendingTitle() const { return u"Waiting for approval"_s; }
// Promises that the window follows the decision without a click, so the screen showing it has to
// refresh the state; pendingCheckStatus labels the manual way.
QString AppLocalizations::pendingBody() const {
  return u"An administrator must approve your request before you can sign in. This window updates by itself."_s;
}
QString AppLocalizations::pendingName() const { return u"Name"_s; }
QString AppLocalizations::pendingPhone() const { return u"Phone"_s; }
QString AppLocalizations::pendingRequested() const { return u"Requested"_s; }
QString AppLocalizations::authDetailStatus() const { return u"Status"_s; }
QString AppLocalizations::pendingCheckStatus() const { return u"Check status"_s; }
QString AppLocalizations::pendingCancel() const { return u"Cancel request"_s; }
QString AppLocalizations::deviceWaitingTitle() const { return u"Approve this computer"_s; }
// Makes the same promise as pendingBody, but the approval comes from the reader's own device and
// not from an administrator.
QString AppLocalizations::deviceWaitingBody() const {
  return u"Open Talvio on a device where you are already signed in and approve this computer. This window updates by itself."_s;
}
QString AppLocalizations::deviceWaitingThisDevice() const { return u"This device"_s; }
QString AppLocalizations::deviceWaitingSystem() const { return u"System"_s; }
QString AppLocalizations::deviceWaitingCancel() const { return u"Cancel sign-in"_s; }
QString AppLocalizations::startingLabel() const { return u"Talvio is starting"_s; }
QString AppLocalizations::blockedPinAttemptsTitle() const { return u"Signed out after too many wrong PINs"_s; }
// Adds how to get back in, which takes phone number and password and no longer the PIN.
QString AppLocalizations::blockedPinAttemptsBody() const {
  return u"The wrong PIN was entered too many times, so this phone was signed out. Sign in again with your phone number and password."_s;
}
QString AppLocalizations::blockedRejectedTitle() const { return u"Your request was not approved"_s; }
QString AppLocalizations::blockedRejectedBody() const {
  return u"An administrator reviewed your request and did not approve it. Contact them if you think this is a mistake."_s;
}
// Its explanation is deviceLimitBody, which needs the number of allowed devices; the other blocked
// titles have fixed bodies.
QString AppLocalizations::blockedDeviceLimitTitle() const { return u"You have reached the device limit"_s; }
QString AppLocalizations::blockedDeletedTitle() const { return u"Your account has been deleted"_s; }
QString AppLocalizations::blockedDeletedBody() const {
  return u"You are signed out on every device. Thank you for using Talvio."_s;
}
// For access that has ended, while blockedSuspendedTitle is for a state that an administrator can
// lift again; the two bodies advise accordingly.
QString AppLocalizations::blockedDeactivatedTitle() const { return u"This account is no longer active"_s; }
QString AppLocalizations::blockedDeactivatedBody() const {
  return u"Your access to Talvio has ended. If you think this is a mistake, contact an administrator."_s;
}
QString AppLocalizations::blockedSuspendedTitle() const { return u"Your account is suspended"_s; }
QString AppLocalizations::blockedSuspendedBody() const {
  return u"You cannot sign in while your account is suspended. Contact an administrator to restore access."_s;
}
// A general title that names no cause. The bodies from blockedPasswordResetBody to
// blockedSignInAgainBody give the cause and have no titles of their own here.
QString AppLocalizations::blockedSignedOutTitle() const { return u"You were signed out"_s; }
// Tells the reader to use the administrator's password first; newPasswordAdministratorSet then
// asks for a new one.
QString AppLocalizations::blockedPasswordResetBody() const {
  return u"An administrator reset your password. Sign in with the password they give you, then choose your own."_s;
}
QString AppLocalizations::blockedInactiveBody() const {
  return u"This computer was signed out because it was not used for a while. Sign in again to continue."_s;
}
QString AppLocalizations::blockedByAdministratorBody() const {
  return u"An administrator signed out this computer. Sign in again to continue."_s;
}
QString AppLocalizations::blockedByAnotherDeviceBody() const {
  return u"This computer was signed out from another of your devices. Sign in again to continue."_s;
}
// Names no reason, so it fits when none is known. The bodies for inactivity, an administrator and
// another device end in this same sentence.
QString AppLocalizations::blockedSignInAgainBody() const { return u"Sign in again to continue."_s; }
QString AppLocalizations::blockedSignIn() const { return u"Sign in"_s; }
QString AppLocalizations::blockedBackToSignIn() const { return u"Back to sign in"_s; }
QString AppLocalizations::blockedTryAgain() const { return u"Try again"_s; }
QString AppLocalizations::blockedReasonLabel() const { return u"Reason"_s; }

QString AppLocalizations::keyringWaitingTitle() const { return u"Your keyring is asking for you"_s; }
// Describes a wait that ends in the keyring's own window, so there is no button to mention;
// keyringUnusableBody is for the case where opening failed.
QString AppLocalizations::keyringWaitingBody() const {
  return u"Talvio keeps your sign-in in your desktop's keyring. Unlock it, or choose a password for a new one, in the keyring's window to go on."_s;
}
QString AppLocalizations::keyringUnusableTitle() const { return u"Talvio cannot use your keyring"_s; }
QString AppLocalizations::keyringUnusableBody() const {
  return u"Talvio keeps your sign-in in your desktop's keyring and cannot open it. Unlock your keyring, or install a keyring service such as GNOME Keyring or KWallet, then try again."_s;
}
QString AppLocalizations::keyringTryAgain() const { return u"Try again"_s; }

// The local store rebuilt after it could not be read.
QString AppLocalizations::storeRepairedNotice(int kept, bool unsentLost) const {
  // Sentences are added to this one as needed: 2 kept and some lost gives "Your 2 unsent messages
  // were kept." and then "Others waiting to be sent could not be kept." With 0 and false it stands
  // alone.
  QString text = u"Your chats on this computer could not be read and are being loaded again."_s;
  if (kept > 0) {
    // Each added sentence starts with a space, as the text before it ends in a full stop. One
    // message drops the number and changes the verb to "was".
    text += plural(kept, u" Your unsent message was kept."_s, u" Your "_s + n(kept) + u" unsent messages were kept."_s);
  }
  if (unsentLost) {
    // "Others" makes sense only after a sentence about kept messages; with none kept, the messages
    // are named in full.
    text += kept > 0 ? u" Others waiting to be sent could not be kept."_s
                     : u" Messages waiting to be sent could not be kept."_s;
  }
  return text;
}

// Unlike storeRepairedNotice, which says that chats are being loaded again, this one is about
// unsent messages alone and asks the reader to check the latest ones.
QString AppLocalizations::outboxRepairedNotice(int kept, bool unsentLost) const {
  QString text = u"Your messages waiting to be sent on this computer could not be read."_s;
  // With nothing kept, the text is the same whatever `unsentLost` says, so the parameter matters
  // only below this line.
  if (kept == 0) return text + u" They will not be sent: check your latest messages."_s;
  // One kept message reads "One could be kept" and three read "3 could be kept"; the noun comes
  // from the sentence before.
  text +=
      plural(kept, u" One could be kept and will be sent."_s, u" "_s + n(kept) + u" could be kept and will be sent."_s);
  // Says "may not be sent", weaker than the "will not" used when nothing was kept, because the
  // sentence before has just said that some will be.
  if (unsentLost) text += u" Others may not be sent: check your latest messages."_s;
  return text;
}

// Takes no arguments and gives no number, saying only "some"; it is definite that these messages
// will not go out.
QString AppLocalizations::outboxLogLostNotice() const {
  return u"Some of your latest messages waiting to be sent on this computer could not be read, so they will not be sent. Check your latest messages."_s;
}

}  // namespace talvio
