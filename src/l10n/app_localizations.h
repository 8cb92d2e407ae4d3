/*
 * Turns values and states the interface already holds into finished wording, through one
 * polymorphic object that is passed around by const reference. A caller gets a catalogue from one
 * of the static lookups, then calls a text on it directly or asks it for a block and calls the
 * text there. The text methods are const and return a QString by value, and the only data the
 * class itself holds is the locale name given at construction. Which text fits, how a number is
 * rounded and how a date or duration is written is decided before the call, because the methods
 * take whole numbers and ready-made strings. The displayPersonName helper at the end covers names
 * that may be blank.
 */
#pragma once

#include <QString>

#include <utility>

// A declaration is enough here because the lookups take a pointer and never use the widget in this
// header. A caller that passes a pointer to a derived widget, such as a button, must include that
// class itself: the conversion to QWidget needs the full type.
class QWidget;

namespace talvio {

// The blocks are declared but not defined, since this header only returns references to them. Code
// that calls a text on a block has to include the header that defines it, or the call fails on an
// incomplete type. In exchange, a change inside one block does not recompile everything that
// includes this catalogue.
class CallTexts;
class ChatTexts;
class ConversationTexts;
class GroupFormTexts;
class GroupTexts;
class KitTexts;
class MediaScreenTexts;
class MediaTexts;
class MessageActionTexts;
class NotificationL10n;
class SearchTexts;
class StickerTexts;
class VoiceTexts;

// The catalogue of user-visible texts, the one place a text shown or spoken
// comes from. English is the only language: a catalogue is an
// `AppLocalizationsEn`, obtained from `lookupAppLocalizations`, from the scope of
// a widget (`of`) or, at the composition root, from `english()`.
//
// Every text, and every block of texts an area of the app reads, is virtual: a
// language is a subclass that overrides the texts and returns blocks of its own,
// and nothing outside l10n/ changes. A text it leaves alone stays English.
//
// Integer parameters are written in plain decimal without grouping; plural forms
// follow the English rule (exactly 1 is singular, everything else plural) with an
// exact-zero form where a text has one.
class AppLocalizations {
 public:
  // Virtual so that a language object owned through a pointer to this base is destroyed in full,
  // together with any blocks the subclass holds.
  virtual ~AppLocalizations() = default;

  // The catalogue installed on the nearest enclosing widget (see
  // app_localizations_scope.h). Throws std::logic_error when there is none: that
  // is a wiring mistake, not a state to fall back from.
  static const AppLocalizations& of(const QWidget* widget);
  // The same, or English for a widget not (yet) inside a scope, as kit
  // controls built before they are placed are.
  static const AppLocalizations& ofOrEnglish(const QWidget* widget);
  // The English catalogue, for code that runs outside any widget tree.
  static const AppLocalizations& english();

  // The locale the catalogue formats dates and numbers with ("en").
  const QString& localeName() const { return localeName_; }

  // The blocks of the catalogue, one per area.
  virtual const CallTexts& calls() const;
  // The accessors return references, so a block must outlive the call: a subclass keeps its blocks
  // as members or in static storage and never returns a local one. If the blocks are members, a
  // caller's reference is good for as long as the catalogue lives. A subclass that translates
  // texts here but leaves an accessor alone still gets the inherited block, so that area stays
  // English while the rest of the app is translated.
  virtual const ChatTexts& chats() const;
  virtual const ConversationTexts& conversation() const;
  virtual const KitTexts& kit() const;
  virtual const MessageActionTexts& messageActions() const;
  virtual const GroupTexts& groups() const;
  virtual const GroupFormTexts& groupForms() const;
  virtual const MediaTexts& media() const;
  virtual const MediaScreenTexts& mediaScreen() const;
  virtual const NotificationL10n& notifications() const;
  virtual const SearchTexts& search() const;
  virtual const StickerTexts& stickers() const;
  virtual const VoiceTexts& voice() const;

  // Fixed texts.
  virtual QString appTitle() const;
  // An override must repeat the signature exactly, including the trailing const. Without the
  // override keyword, a version that lacks const compiles as a separate method, and callers
  // holding a const AppLocalizations reference go on getting the English text with no error.
  // Marking each one override turns that slip into a compile error.
  virtual QString personNameUnknown() const;
  virtual QString timeJustNow() const;
  // Texts are returned by value and the class has no signal to announce a change, so a widget that
  // stores one keeps that copy. To show another catalogue, the widget has to ask again.
  virtual QString dateToday() const;
  virtual QString dateYesterday() const;
  virtual QString chatLastSeenRecently() const;
  virtual QString chatLastSeenJustNow() const;
  virtual QString notFoundTitle() const;
  virtual QString notFoundBody() const;
  virtual QString notFoundBackToChats() const;
  virtual QString online() const;

  // Application, tray and notifications.
  virtual QString appVersion(const QString& version) const;
  // The status comes in as finished text and the count as a number, so this method words only the
  // unread part and the join. The status must already be in the catalogue's language, or the
  // result mixes two.
  virtual QString trayStatusWithUnread(const QString& status, int count) const;
  // Counts are plain int. The size of a Qt 6 container is qsizetype, so passing it narrows the
  // value. Under the plural rule above, 1 takes the singular form, and 2 takes the plural, as
  // would a negative number such as -1; a count of 1200 is written 1200, without a separator.
  virtual QString trayTooltipUnread(int count) const;

  // The signed-in frame: shell, tray, close notice, settings, theme and support.
  virtual QString navChats() const;
  virtual QString navCalls() const;
  virtual QString navSettings() const;
  virtual QString shellMenu() const;
  virtual QString shellNewChat() const;
  virtual QString shellNewGroup() const;
  virtual QString shellCloseSearch() const;
  virtual QString shellChatsEmptyTitle() const;
  virtual QString shellChatsEmptyBody() const;
  virtual QString trayConnected() const;
  virtual QString trayConnecting() const;
  virtual QString trayNoConnection() const;
  virtual QString trayOpen() const;
  virtual QString trayMute() const;
  virtual QString trayMuteOneHour() const;
  virtual QString trayMuteEightHours() const;
  virtual QString trayMuteTwoDays() const;
  virtual QString trayMuteForever() const;
  virtual QString trayUnmute() const;
  virtual QString trayStartWithComputer() const;
  virtual QString trayQuit() const;
  virtual QString trayQuitNote() const;
  // A later start found the running Talvio stuck: it ends without opening anything.
  virtual QString instanceNotAnsweringTitle() const;
  virtual QString instanceNotAnswering() const;
  virtual QString closeNoticeTitle() const;
  virtual QString closeNoticeBody() const;
  // The body has two forms, and neither takes an argument that tells them apart, so the caller
  // chooses between this one and closeNoticeBody. The same holds for runningTipText and
  // runningTipMenuBarText. A translation has to cover both of each pair, or one of them stays
  // English.
  virtual QString closeNoticeMenuBarBody() const;
  virtual QString closeNoticeDontShowAgain() const;
  virtual QString closeNoticeQuit() const;
  virtual QString closeNoticeKeepRunning() const;
  virtual QString runningTipText() const;
  virtual QString runningTipMenuBarText() const;
  virtual QString runningTipDismiss() const;
  virtual QString settingsTitle() const;
  virtual QString settingsProfile() const;
  virtual QString settingsDevices() const;
  virtual QString settingsAppLock() const;
  virtual QString settingsBlockedUsers() const;
  virtual QString settingsNotifications() const;
  virtual QString settingsStickers() const;
  virtual QString settingsTheme() const;
  virtual QString settingsContactSupport() const;
  virtual QString settingsNavSupport() const;
  virtual QString settingsPrivacyAndSecurity() const;
  virtual QString settingsPreferences() const;
  virtual QString settingsOn() const;
  virtual QString settingsOff() const;
  virtual QString settingsBackToChats() const;
  virtual QString stagingBadge() const;
  // Each theme has a name here and a subtitle below, in separate methods that nothing ties
  // together. A new theme needs both, and a translation that overrides one has to override the
  // other to keep the row in one language.
  virtual QString themeSystem() const;
  virtual QString themeLight() const;
  virtual QString themeDark() const;
  virtual QString themeSystemSubtitle() const;
  virtual QString themeLightSubtitle() const;
  virtual QString themeDarkSubtitle() const;
  virtual QString supportIntroSignedOut() const;
  virtual QString supportIntroSignedIn() const;
  // A contact detail rather than wording. It is virtual like its neighbours, so a translation can
  // simply leave it inherited, and changing it in the base class then reaches that language too.
  virtual QString supportEmail() const;
  virtual QString supportDetailsTitle() const;
  virtual QString supportCopy() const;
  virtual QString supportFootnoteSignedOut() const;
  virtual QString supportFootnoteSignedIn() const;
  virtual QString supportAppVersion() const;
  virtual QString supportDevice() const;
  virtual QString supportAccount() const;
  virtual QString supportNoMailApp() const;
  virtual QString supportCopied() const;
  virtual QString supportSubject() const;
  virtual QString notificationNewMessages(int count) const;
  virtual QString notificationNewMessageFrom(const QString& name) const;
  virtual QString notificationReaction(const QString& reaction) const;
  // Two neighbouring parameters of the same type: passing the reaction before the name compiles
  // and gives a wrong sentence. The same trap exists wherever two strings or two ints follow each
  // other in this class, so check the parameter names at the call.
  virtual QString notificationReactionFrom(const QString& name, const QString& reaction) const;

  // Chat list.
  virtual QString chatListPreviewFrom(const QString& sender, const QString& preview) const;
  // An override that fills a pattern with QString::arg should pass both strings in one call.
  // Chained calls search the result of the previous one: with the pattern "%1: %2" and a first
  // value of "%2", the first call gives "%2: %2" and the second replaces both markers, so the
  // first value is lost. These strings can hold whatever a user typed.
  virtual QString chatListPreviewAlbumCaption(const QString& first, const QString& second) const;
  virtual QString chatListPreviewPhotoCaption(const QString& caption) const;
  virtual QString chatListPreviewVideoCaption(const QString& caption) const;
  virtual QString chatListPreviewVoice(const QString& duration) const;
  // Joins exactly two pieces. A longer list has to be reduced to two strings before the call, for
  // instance by passing several names already joined as the first one.
  virtual QString chatListNamesAnd(const QString& first, const QString& second) const;
  virtual QString chatListNoResultsTitle(const QString& query) const;
  virtual QString unreadCount(int count) const;
  virtual QString chatListSystemGroupCreated(const QString& actor, const QString& title) const;
  virtual QString chatListSystemGroupRenamed(const QString& actor, const QString& title) const;
  virtual QString chatListSystemGroupPhotoChanged(const QString& actor) const;
  // The names arrive as one string, so the method cannot tell how many people were added. A
  // language whose verb or noun changes with that number has nothing here to choose a form by and
  // needs a wording that suits both cases.
  virtual QString chatListSystemMembersAdded(const QString& actor, const QString& names) const;
  virtual QString chatListSystemMemberRemoved(const QString& actor, const QString& member) const;
  // Takes one name where the removal text above takes two, because the person leaving is also the
  // one acting.
  virtual QString chatListSystemMemberLeft(const QString& member) const;
  virtual QString chatListSystemMadeAdmin(const QString& actor, const QString& member) const;
  virtual QString chatListSystemMadeMember(const QString& actor, const QString& member) const;
  virtual QString chatListSystemMadeOwner(const QString& actor, const QString& member) const;
  virtual QString muteSheetTitle(const QString& chat) const;

  // Messages and system events.
  virtual QString messageSystemCreatedByAdmin(const QString& title) const;
  // The texts ending in ByAdmin have no actor parameter, so their wording has to account for who
  // acted. The caller picks this family when it has no name to show. An empty actor passed to a
  // form that expects one would leave a gap in the sentence.
  virtual QString messageSystemRenamedByAdmin(const QString& title) const;
  virtual QString messageSystemAddedByAdmin(const QString& names) const;
  virtual QString messageSystemRemovedByAdmin(const QString& member) const;
  virtual QString messageSystemMadeMember(const QString& actor, const QString& member) const;
  virtual QString messageSystemMadeOwnerByAdmin(const QString& member) const;
  virtual QString messageSystemNowOwner(const QString& member) const;
  virtual QString messageSystemPinned(const QString& actor) const;
  // Photos, videos and a mixture have a method each, because the noun changes and not just the
  // number. The caller has to look at the album's contents to choose; the count alone does not say
  // which applies.
  virtual QString messageKindAlbumPhotos(int count) const;
  virtual QString messageKindAlbumVideos(int count) const;
  virtual QString messageKindAlbumMixed(int count) const;
  // The length is in whole minutes and the rounding is done by the caller. A call of 100 seconds
  // arrives as 1 if 100 / 60 is cut off, or as 2 if it is rounded up, and the text cannot tell
  // which was done.
  virtual QString messageCallVoice(int minutes) const;
  virtual QString messageCallVideo(int minutes) const;
  virtual QString messageForwardedFrom(const QString& name) const;
  virtual QString messageSemanticsReplyTo(const QString& name, const QString& text) const;
  virtual QString reactionTabAll(int count) const;
  virtual QString reactionSummary(const QString& reactions) const;

  // Chat header and presence.
  virtual QString chatHeaderMembers(int count) const;
  // The member part is ready-made text while the online part is a number. That keeps two plural
  // choices apart: 5 members with 1 online needs a plural and a singular in the same line, and
  // each is settled where its own number is known.
  virtual QString chatHeaderMembersOnline(const QString& members, int online) const;
  virtual QString chatHeaderPersonTypingWord(const QString& name) const;
  virtual QString chatHeaderManyTypingWord(int count) const;
  // None of the last-seen texts receives the current time, so the caller chooses the form. Someone
  // last seen at 23:50 and looked up at 00:05 fits both 15 minutes ago and yesterday at 23:50; the
  // order in which the caller tests these cases decides which is shown.
  virtual QString chatLastSeenMinutesAgo(int minutes) const;
  virtual QString chatLastSeenTodayAt(const QString& time) const;
  virtual QString chatLastSeenYesterdayAt(const QString& time) const;
  virtual QString chatLastSeenOn(const QString& date) const;
  virtual QString searchPersonOnline(const QString& name) const;

  // Dates and relative times.
  virtual QString dateTodayAt(const QString& time) const;
  virtual QString dateYesterdayAt(const QString& time) const;
  // Date and time are passed already formatted. They should be formatted with this catalogue's
  // localeName, otherwise a translated sentence would carry a date written for another language.
  virtual QString dateOnAt(const QString& date, const QString& time) const;
  // The caller picks the unit and passes a whole number of it. With integer division, 150 minutes
  // becomes 150 / 60 = 2 hours, and the remaining 30 minutes cannot be expressed because each of
  // these methods takes a single unit.
  virtual QString relativeMinutesAgo(int minutes) const;
  virtual QString relativeHoursAgo(int hours) const;
  virtual QString relativeDaysAgo(int days) const;

  // Composer, pins, forwarding and search.
  virtual QString composerReplyTo(const QString& name) const;
  virtual QString composerCharactersLeft(int left) const;
  virtual QString composerCharacterLimitReached() const;
  virtual QString mentionPickerLabel(const QString& query) const;
  virtual QString pinnedTitle(int count) const;
  virtual QString pinnedBy(const QString& name) const;
  // Position first, total second. Both are ints, so the third of seven passed as (7, 3) compiles
  // and reads the wrong way round.
  virtual QString pinnedBarLabelOf(int index, int total) const;
  virtual QString pinnedBarSemantics(const QString& label, const QString& text) const;
  // Four strings in a row, in the order sender, time, text, pinner. They go into one method rather
  // than being glued together by the caller so that a language can put them in its own order.
  virtual QString pinnedItemSemantics(const QString& sender, const QString& time, const QString& text,
                                      const QString& pinner) const;
  virtual QString forwardFrom(const QString& chat) const;
  virtual QString forwardSelectedCount(int count) const;
  virtual QString forwardDone(int count) const;
  virtual QString searchMatchCount(int index, int total) const;
  virtual QString searchMatchCountMore(int count) const;

  // Attachments and media.
  virtual QString attachTooLarge(const QString& file, const QString& size) const;
  // The form for several files takes only their number, while the one for a single file names it
  // and gives its size as ready-made text. Units and rounding of the size are therefore settled
  // before the call.
  virtual QString attachTooLargeMany(int count) const;
  virtual QString attachUnreadable(int count) const;
  virtual QString dropTitle(const QString& chat) const;
  virtual QString mediaPreviewTo(const QString& chat) const;
  virtual QString mediaPreviewDialogTitle(int count, const QString& chat) const;
  virtual QString mediaPreviewLeftOut(int count) const;
  virtual QString mediaPreviewPhotoNumber(int number) const;
  virtual QString mediaPreviewVideoNumber(int number) const;
  virtual QString mediaPreviewPhotoOf(int index, int total) const;
  virtual QString mediaPreviewVideoOf(int index, int total) const;
  virtual QString mediaViewerCount(int index, int total) const;
  // Combines date, time, position and total in one text. A translation can reorder or punctuate
  // the whole line, which it could not do if the caller joined separate pieces.
  virtual QString mediaViewerWhenAndCount(const QString& date, const QString& time, int index, int total) const;
  virtual QString photoViewerPhotoLabel(const QString& name) const;
  virtual QString albumMore(int count) const;
  virtual QString albumMoreSemantics(int count) const;
  // Expects a percentage, not a fraction. A progress value of 0.42 converts silently to the int 0,
  // so it has to be multiplied by 100 first, giving 42. uploadSendingPercent below takes its value
  // in the same way.
  virtual QString albumItemPercent(int percent) const;
  virtual QString albumSending(int index, int total) const;
  virtual QString albumNotSentPhotos(int count) const;
  virtual QString albumNotSentVideos(int count) const;
  virtual QString albumNotSentMixed(int count) const;
  virtual QString uploadSendingPercent(int percent) const;
  virtual QString fileDownload(const QString& file) const;
  virtual QString locationMapLabel(const QString& place) const;
  // Whole metres: a measured 12.7 passed directly is cut to 12 by the conversion to int, so round
  // beforehand where that matters.
  virtual QString locationAccuracy(int metres) const;

  // Stickers.
  virtual QString stickerCount(int count) const;
  // `stickers` is the pack's stickerCount text.
  virtual QString stickerPackSubtitle(const QString& stickers) const;
  virtual QString stickerSendLabel(const QString& sticker) const;
  virtual QString stickerShowPackInPanel(const QString& pack) const;
  virtual QString stickerPackSendHint(const QString& chat) const;
  virtual QString stickerPackClickHint(const QString& chat) const;

  // People, new chats, blocking and reports: fixed texts.
  virtual QString newChatTitle() const;
  virtual QString newChatSearchLabel() const;
  virtual QString newChatSearchHint() const;
  virtual QString newChatOfflineTitle() const;
  virtual QString newChatOfflineBody() const;
  virtual QString newChatFailedTitle() const;
  virtual QString newChatFailedBody() const;
  virtual QString newChatNoResultsBody() const;
  virtual QString newChatPeopleHeader() const;
  virtual QString newChatTypeToFind() const;
  virtual QString newChatNewGroup() const;
  virtual QString newChatOpenFailed() const;
  virtual QString peopleTryAgain() const;
  virtual QString peopleBack() const;
  virtual QString peopleClose() const;
  virtual QString peopleCancel() const;
  virtual QString peopleNoConnection() const;
  virtual QString personMoreOptions() const;
  virtual QString personCopyPhone() const;
  virtual QString personBlockUser() const;
  virtual QString personPhoneCopied() const;
  virtual QString personLoading() const;
  virtual QString personNotFoundTitle() const;
  virtual QString personNotFoundBody() const;
  virtual QString personLoadFailedTitle() const;
  virtual QString personLoadFailedBody() const;
  virtual QString personMessage() const;
  virtual QString personCall() const;
  virtual QString personVideo() const;
  virtual QString personMute() const;
  virtual QString personUnmute() const;
  virtual QString personUnblock() const;
  virtual QString personBlocked() const;
  virtual QString personOnline() const;
  virtual QString personDeactivated() const;
  virtual QString personSuspended() const;
  virtual QString personPhoneLabel() const;
  virtual QString personJobTitleLabel() const;
  virtual QString personManagedNote() const;
  virtual QString personProfileTitle() const;
  virtual QString personCloseProfile() const;
  virtual QString personMuteFailed() const;
  virtual QString blockConfirm() const;
  virtual QString blockedUsersTitle() const;
  virtual QString blockedUsersLoadFailedTitle() const;
  virtual QString blockedUsersLoadFailedBody() const;
  virtual QString blockedUsersLoading() const;
  virtual QString blockedUsersEmptyTitle() const;
  // The wide and narrow bodies differ by layout, which the catalogue does not know. A screen that
  // switches layout while open has to fetch the text again, since the one it already holds does
  // not change.
  virtual QString blockedUsersEmptyBodyWide() const;
  virtual QString blockedUsersEmptyBodyNarrow() const;
  virtual QString blockedUsersIntro() const;
  virtual QString reportTitle() const;
  virtual QString reportSend() const;
  virtual QString reportReasonsTitle() const;
  virtual QString reportReasonSpam() const;
  virtual QString reportReasonHarassment() const;
  virtual QString reportReasonInappropriate() const;
  virtual QString reportReasonOther() const;
  virtual QString reportDetailsLabel() const;
  virtual QString reportDetailsHint() const;
  virtual QString reportGone() const;
  virtual QString reportSentNote() const;
  virtual QString reportNetworkError() const;
  virtual QString reportUnknownError() const;
  virtual QString reportDeletedAccount() const;

  // People, new chats, blocking and reports.
  virtual QString newChatResultCount(int count) const;
  // Repeats what the user typed inside a sentence. The query can contain markup characters, so a
  // label that detects rich text by itself may interpret them; setting the label to plain text
  // shows them as typed.
  virtual QString newChatNoResultsTitle(const QString& query) const;
  virtual QString newChatPersonUnavailable(const QString& name) const;
  virtual QString peoplePickerSelectedCount(int count) const;
  virtual QString peoplePickerRemove(const QString& name) const;
  virtual QString personMoreOptionsFor(const QString& name) const;
  virtual QString blockConfirmTitle(const QString& name) const;
  virtual QString blockConfirmBody(const QString& name) const;
  virtual QString blockFailed(const QString& name) const;
  virtual QString unblockFailed(const QString& name) const;
  virtual QString unblockedNote(const QString& name) const;
  virtual QString blockedChatNote(const QString& name) const;
  virtual QString unblockPersonLabel(const QString& name) const;
  virtual QString reportAlsoBlock(const QString& name) const;
  virtual QString reportSentBlockFailed(const QString& name) const;
  virtual QString reportPrivacyNote(const QString& name) const;

  // Groups.
  virtual QString groupInfoOwnedBy(const QString& members, const QString& owner) const;
  virtual QString groupInfoViewAllMembers(int count) const;
  virtual QString memberActionsLabel(const QString& name) const;
  virtual QString memberMadeAdmin(const QString& name) const;
  virtual QString memberRemovedAdmin(const QString& name) const;
  // The person comes first and the group second. Both are display names, so a swapped pair
  // compiles and asks about removing the group from the person.
  virtual QString memberRemoveTitle(const QString& member, const QString& group) const;
  virtual QString memberRemoved(const QString& name) const;
  virtual QString memberNoLongerBody(const QString& group) const;
  virtual QString leaveGroupTitle(const QString& group) const;
  virtual QString leaveGroupBodyNewAdmin(const QString& name) const;
  virtual QString leaveGroupBodyNewOwner(const QString& name) const;
  virtual QString leaveGroupDone(const QString& group) const;

  // Calls.
  virtual QString callScreenCalling(const QString& name) const;
  virtual QString callScreenIncoming(const QString& name) const;
  virtual QString callScreenVideo(const QString& name) const;
  virtual QString callScreenOnCall(const QString& name) const;
  virtual QString callLockedSemantics(const QString& title, const QString& status) const;
  virtual QString callCardVoiceSemantics(const QString& name) const;
  virtual QString callCardVideoSemantics(const QString& name) const;
  virtual QString callPipSemantics(const QString& name) const;
  virtual QString callBarVoice(const QString& duration) const;
  virtual QString callBarVideo(const QString& duration) const;
  virtual QString callBarDesktop(const QString& name, const QString& duration) const;
  // A separate form for a call with no duration to show. Passing an empty duration to
  // callBarDesktop instead would leave whatever separates the two parts hanging at the end.
  virtual QString callBarDesktopUntimed(const QString& name) const;
  virtual QString callStatusEnded(const QString& duration) const;
  virtual QString callWindowCloseBody(const QString& name) const;
  virtual QString callRemoteCameraOff(const QString& name) const;
  virtual QString callRemoteVideoLabel(const QString& name) const;
  virtual QString callRemoteVideoSemantics(const QString& name) const;
  virtual QString callsCallPerson(const QString& name) const;
  virtual QString callsDetailWithOutcome(const QString& first, const QString& second, const QString& outcome) const;
  // The minutes are those left over after the whole hours. A call of 95 minutes is passed as 95 /
  // 60 = 1 and 95 % 60 = 35; one under an hour goes to callsDurationMinutes instead, which avoids
  // a leading zero for hours.
  virtual QString callsDurationHours(int hours, int minutes) const;
  virtual QString callsDurationMinutes(int minutes) const;
  virtual QString callSemanticsIncoming(const QString& call, const QString& time) const;
  virtual QString callSemanticsOutgoing(const QString& call, const QString& time) const;
  virtual QString navCallsMissed(int count) const;

  // Account, devices and security.
  virtual QString deleteAccountConfirmBody(const QString& name, const QString& phone) const;

  // Account forms: change password, new password, delete account, profile.
  virtual QString accountFormsCancel() const;
  virtual QString accountFormsClose() const;
  virtual QString changePasswordTitle() const;
  virtual QString changePasswordCurrentLabel() const;
  virtual QString changePasswordCurrentHint() const;
  virtual QString changePasswordNewLabel() const;
  virtual QString changePasswordNewHint() const;
  virtual QString changePasswordConfirmLabel() const;
  virtual QString changePasswordConfirmHint() const;
  virtual QString changePasswordSave() const;
  virtual QString changePasswordOtherDevices() const;
  virtual QString newPasswordTitle() const;
  virtual QString newPasswordSubtitle() const;
  virtual QString newPasswordAdministratorSet() const;
  virtual QString deleteAccountTitle() const;
  virtual QString deleteAccountWhatIsDeleted() const;
  virtual QString deleteAccountWhatStays() const;
  virtual QString deleteAccountProfileTitle() const;
  virtual QString deleteAccountProfileText() const;
  virtual QString deleteAccountSignInsTitle() const;
  virtual QString deleteAccountSignInsText() const;
  virtual QString deleteAccountGroupsTitle() const;
  virtual QString deleteAccountGroupsText() const;
  virtual QString deleteAccountMessagesTitle() const;
  virtual QString deleteAccountMessagesText() const;
  virtual QString deleteAccountCannotBeUndone() const;
  virtual QString deleteAccountContinue() const;
  virtual QString deleteAccountKeep() const;
  virtual QString deleteAccountPasswordLabel() const;
  virtual QString deleteAccountPasswordHint() const;
  virtual QString deleteAccountPasswordHintDialog() const;
  virtual QString deleteAccountConfirmButton() const;
  virtual QString deleteAccountConfirmHeading() const;
  virtual QString deleteAccountConfirmNote() const;
  virtual QString deleteAccountDialogTitle() const;
  virtual QString deleteAccountPointProfile() const;
  virtual QString deleteAccountPointMessages() const;
  virtual QString deleteAccountDialogNote() const;
  virtual QString deleteAccountWrongPassword() const;
  virtual QString deleteAccountLastOwner() const;
  virtual QString profileTitle() const;
  virtual QString profilePasswordChanged() const;
  virtual QString profileManagedNote() const;
  virtual QString profileSignOutButton() const;
  virtual QString profileSignOutTitle() const;
  virtual QString profileSignOutBody() const;
  virtual QString profileSignOutConfirm() const;
  virtual QString profileDeleteAccountText() const;
  virtual QString profileName() const;
  virtual QString profilePhone() const;
  virtual QString profileJobTitle() const;

  // Takes a real limit. Where there is none, devicesIntroNoLimit is the text to use, so no special
  // number such as 0 or -1 has to stand for unlimited here.
  virtual QString devicesIntro(int limit) const;
  virtual QString deviceLimitBody(int limit) const;
  // The desktop and phone versions take the same argument and the caller chooses by layout. The
  // devices come as one joined string, so the wording cannot depend on how many there are.
  virtual QString devicesSignOutAllBodyDesktop(const QString& devices) const;
  virtual QString devicesSignOutAllBodyPhone(const QString& devices) const;
  virtual QString devicesSignOutAllRejects(const QString& device) const;
  // The elapsed time is passed as finished text, such as the result of relativeMinutesAgo, and set
  // into a larger phrase. A language in which the inner phrase changes form inside a sentence has
  // to allow for that in both texts.
  virtual QString deviceActiveAgo(const QString& ago) const;
  virtual QString deviceLastActiveYesterday(const QString& time) const;
  virtual QString deviceLastActiveOn(const QString& date, const QString& time) const;
  // Devices screen.
  virtual QString devicesTitle() const;
  virtual QString devicesIntroNoLimit() const;
  virtual QString deviceActiveNow() const;
  virtual QString deviceDetailJoin(const QString& os, const QString& activity) const;
  virtual QString devicesNamesAnd(const QString& first, const QString& last) const;
  virtual QString devicesSignOut() const;
  virtual QString devicesSignOutAll() const;
  virtual QString devicesSignOutAllTitle() const;
  virtual QString devicesSignOutAllConfirm() const;
  virtual QString devicesStaysSignedInDesktop() const;
  virtual QString devicesStaysSignedInPhone() const;
  virtual QString devicesSignOutHint() const;
  virtual QString devicesApprovalFailed() const;
  virtual QString devicesRetry() const;
  // Use this or the minutes form when the length of the wait is known, and errorRateLimitedUnknown
  // when it is not. With whole minutes, a wait of 90 seconds has to be rounded up to 2: cut down
  // to 1, it would invite the user to try again 30 seconds too early.
  virtual QString errorRateLimitedSeconds(int seconds) const;
  virtual QString errorRateLimitedMinutes(int minutes) const;
  virtual QString pinDotsLabel(int entered) const;
  virtual QString pinTriesLeft(int left) const;
  virtual QString pinWait(int seconds) const;
  // Three units, one method each, and the caller divides: 300 seconds is 300 / 60 = 5 minutes. No
  // delay at all has its own text, appLockAutoLockImmediately, so zero need not be passed here.
  virtual QString autoLockAfterSeconds(int seconds) const;
  virtual QString autoLockAfterMinutes(int minutes) const;
  virtual QString autoLockAfterHours(int hours) const;

  // App lock: the lock screen, the PIN setup screen and the app lock settings.
  virtual QString pinLockTitle() const;
  virtual QString pinLockSubtitle() const;
  virtual QString pinForgotSignOut() const;
  virtual QString pinSignOutTitle() const;
  virtual QString pinSignOutBody() const;
  virtual QString pinSignOutConfirm() const;
  virtual QString pinCheckFailed() const;
  virtual QString pinWrongTryAgain() const;
  virtual QString pinBiometricLockedOut() const;
  virtual QString pinUnlockWithFace() const;
  virtual QString pinUnlockWithFingerprint() const;
  // What the system's fingerprint or face prompt says it is asked for.
  virtual QString pinBiometricUnlockReason() const;
  // The unlock and turn-on reasons are separate so that the system prompt can name the action the
  // user has just started. Passing the wrong one still shows a working prompt, but one that asks
  // for something else.
  virtual QString pinBiometricTurnOnReason() const;
  virtual QString pinDeleteLastDigit() const;
  virtual QString pinSetupCurrentTitle() const;
  virtual QString pinSetupCurrentSubtitleTurnOff() const;
  virtual QString pinSetupCurrentSubtitle() const;
  virtual QString pinSetupCreateTitle() const;
  virtual QString pinSetupCreateSubtitle() const;
  virtual QString pinSetupConfirmTitle() const;
  virtual QString pinSetupConfirmSubtitle() const;
  virtual QString pinSetupBack() const;
  virtual QString pinSetupPolicyNote() const;
  virtual QString pinSetupMismatch() const;
  virtual QString pinSetupSaveFailed() const;
  virtual QString appLockChangeFailed() const;
  virtual QString appLockTitle() const;
  virtual QString appLockToggleSubtitle() const;
  virtual QString appLockBiometricsTitle() const;
  virtual QString appLockBiometricsSubtitle() const;
  virtual QString appLockChangePin() const;
  virtual QString appLockAutoLockTitle() const;
  virtual QString appLockAutoLockImmediately() const;
  virtual QString appLockBiometricsNotRecognised() const;
  virtual QString appLockBiometricsSetUpFirst() const;
  virtual QString appLockBiometricsTurnedOff() const;
  virtual QString appLockRequiredNote() const;

  // Sign-in and account forms.
  virtual QString authPhoneRequired() const;
  virtual QString authPhoneInvalid() const;
  virtual QString authNameRequired() const;
  virtual QString authPasswordRequired() const;
  virtual QString authPasswordCreate() const;
  virtual QString authPasswordTooShort() const;
  virtual QString authNewPasswordRequired() const;
  virtual QString authNewPasswordSameAsCurrent() const;
  virtual QString authNewPasswordSameAsAdminSet() const;
  virtual QString authCurrentPasswordRequired() const;
  virtual QString authCurrentPasswordIncorrect() const;
  virtual QString authPasswordsMismatch() const;
  virtual QString authInvalidCredentials() const;
  virtual QString authNetworkError() const;
  virtual QString authAlreadyRequested() const;
  virtual QString authRequestsClosed() const;
  virtual QString authUnknownError() const;
  virtual QString errorRateLimitedUnknown() const;

  // Gate screens before sign-in.
  virtual QString signInSubtitle() const;
  virtual QString signInApprovedTitle() const;
  virtual QString signInApprovedBody() const;
  virtual QString signInUsernameLabel() const;
  virtual QString signInUsernameHint() const;
  virtual QString phoneCountryPrefix() const;
  virtual QString signInPasswordLabel() const;
  virtual QString signInPasswordHint() const;
  virtual QString signInUsernameRequired() const;
  virtual QString signInUsernameInvalid() const;
  virtual QString signInSubmit() const;
  virtual QString signInRequestAccess() const;
  virtual QString signInContactSupport() const;
  virtual QString signInFooterDeviceApproval() const;
  virtual QString signInFooterAdminApproval() const;
  virtual QString requestAccessTitle() const;
  virtual QString requestAccessIntro() const;
  virtual QString requestAccessIntroShort() const;
  virtual QString requestAccessNameLabel() const;
  virtual QString requestAccessPhoneLabel() const;
  virtual QString requestAccessPhoneNote() const;
  virtual QString requestAccessPasswordLabel() const;
  virtual QString requestAccessPasswordHint() const;
  virtual QString requestAccessSubmit() const;
  virtual QString requestAccessBack() const;
  virtual QString requestAccessFooter() const;
  virtual QString pendingTitle() const;
  virtual QString pendingBody() const;
  virtual QString pendingName() const;
  virtual QString pendingPhone() const;
  virtual QString pendingRequested() const;
  virtual QString authDetailStatus() const;
  virtual QString pendingCheckStatus() const;
  virtual QString pendingCancel() const;
  virtual QString deviceWaitingTitle() const;
  virtual QString deviceWaitingBody() const;
  virtual QString deviceWaitingThisDevice() const;
  virtual QString deviceWaitingSystem() const;
  virtual QString deviceWaitingCancel() const;
  virtual QString startingLabel() const;
  virtual QString blockedPinAttemptsTitle() const;
  virtual QString blockedPinAttemptsBody() const;
  virtual QString blockedRejectedTitle() const;
  virtual QString blockedRejectedBody() const;
  // This title has no body beside it; the matching text is deviceLimitBody, further up, which
  // needs the limit as a number and so cannot be a fixed text like its neighbours.
  virtual QString blockedDeviceLimitTitle() const;
  virtual QString blockedDeletedTitle() const;
  virtual QString blockedDeletedBody() const;
  virtual QString blockedDeactivatedTitle() const;
  virtual QString blockedDeactivatedBody() const;
  virtual QString blockedSuspendedTitle() const;
  virtual QString blockedSuspendedBody() const;
  virtual QString blockedSignedOutTitle() const;
  // This body and the four after it have no titles of their own, unlike the title and body pairs
  // above. Code that maps a reason to a screen has to supply a title for them from elsewhere in
  // the group, and a new reason may need only a body.
  virtual QString blockedPasswordResetBody() const;
  virtual QString blockedInactiveBody() const;
  virtual QString blockedByAdministratorBody() const;
  virtual QString blockedByAnotherDeviceBody() const;
  virtual QString blockedSignInAgainBody() const;
  virtual QString blockedSignIn() const;
  virtual QString blockedBackToSignIn() const;
  virtual QString blockedTryAgain() const;
  virtual QString blockedReasonLabel() const;

  // Start-up while the keyring waits for the user or cannot be used.
  virtual QString keyringWaitingTitle() const;
  virtual QString keyringWaitingBody() const;
  virtual QString keyringUnusableTitle() const;
  virtual QString keyringUnusableBody() const;
  virtual QString keyringTryAgain() const;

  // The local store rebuilt after damage.
  // The local store could not be read and starts again: what became of the
  // messages not sent yet (`kept` of them are still there; `unsentLost` when a
  // file that held them could not be read).
  virtual QString storeRepairedNotice(int kept, bool unsentLost) const;
  // The same when only the file of the messages waiting to be sent could not
  // be read: the chats are as they were.
  virtual QString outboxRepairedNotice(int kept, bool unsentLost) const;
  // The last messages queued could not be read back from that file's log.
  virtual QString outboxLogLostNotice() const;

 protected:
  // Protected, so a catalogue is only created as a subclass. The name is taken by value and moved
  // into place, which spares a copy when the caller passes a temporary. The base is built before
  // the subclass's own members, so blocks created as members can already read localeName during
  // construction.
  explicit AppLocalizations(QString localeName) : localeName_(std::move(localeName)) {}
  // Copying is left to subclasses. If it were public, writing AppLocalizations texts = of(widget)
  // would compile and slice the object: the copy would keep the locale name but lose every
  // override, giving English texts with another language's dates. With it protected, callers have
  // to hold a reference.
  AppLocalizations(const AppLocalizations&) = default;
  // Deleting this also removes the implicit assignment of subclasses. A catalogue therefore cannot
  // turn into another while widgets hold references to it; changing language means using a
  // different object.
  AppLocalizations& operator=(const AppLocalizations&) = delete;

 private:
  // Set once by the constructor, with no setter. localeName() returns a reference to this member,
  // so that reference is valid only while the catalogue exists; copy the string if it has to last
  // longer.
  QString localeName_;
};

// The English catalogue.
class AppLocalizationsEn final : public AppLocalizations {
 public:
  // Overrides nothing: the English wording is what the base class itself returns, and this class
  // only supplies the locale name and a public constructor. A new text therefore gets its English
  // in the base. QStringLiteral lays out the string data at compile time, so building the name
  // allocates nothing.
  AppLocalizationsEn() : AppLocalizations(QStringLiteral("en")) {}
};

// The name to show for a person or sender: the name itself when it has any
// character that is not white space, otherwise the catalogue's "Unknown".
QString displayPersonName(const QString& name, const AppLocalizations& texts);

}  // namespace talvio
