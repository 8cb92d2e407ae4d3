#pragma once

#include <QString>

#include <utility>

class QWidget;

namespace talvio {

// The catalogue of user-visible texts. English is the only language: a catalogue
// is an `AppLocalizationsEn`, obtained from `lookupAppLocalizations`, from the
// scope of a widget (`of`) or, outside any widget, from `english()`.
//
// Integer parameters are written in plain decimal without grouping; plural forms
// follow the English rule (exactly 1 is singular, everything else plural) with an
// exact-zero form where a text has one.
class AppLocalizations {
 public:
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

  // Fixed texts.
  QString appTitle() const;
  QString personNameUnknown() const;
  QString timeJustNow() const;
  QString dateToday() const;
  QString dateYesterday() const;
  QString chatLastSeenRecently() const;
  QString chatLastSeenJustNow() const;
  QString notFoundTitle() const;
  QString notFoundBody() const;
  QString notFoundBackToChats() const;
  QString online() const;

  // Application, tray and notifications.
  QString appVersion(const QString& version) const;
  QString trayStatusWithUnread(const QString& status, int count) const;
  QString trayTooltipUnread(int count) const;

  // The signed-in frame: shell, tray, close notice, settings, theme and support.
  QString navChats() const;
  QString navCalls() const;
  QString navSettings() const;
  QString shellMenu() const;
  QString shellNewChat() const;
  QString shellNewGroup() const;
  QString shellCloseSearch() const;
  QString shellChatsEmptyTitle() const;
  QString shellChatsEmptyBody() const;
  QString trayConnected() const;
  QString trayConnecting() const;
  QString trayNoConnection() const;
  QString trayOpen() const;
  QString trayMute() const;
  QString trayMuteOneHour() const;
  QString trayMuteEightHours() const;
  QString trayMuteTwoDays() const;
  QString trayMuteForever() const;
  QString trayUnmute() const;
  QString trayStartWithComputer() const;
  QString trayQuit() const;
  QString trayQuitNote() const;
  // A later start found the running Talvio stuck: it ends without opening anything.
  QString instanceNotAnsweringTitle() const;
  QString instanceNotAnswering() const;
  QString closeNoticeTitle() const;
  QString closeNoticeBody() const;
  QString closeNoticeMenuBarBody() const;
  QString closeNoticeDontShowAgain() const;
  QString closeNoticeQuit() const;
  QString closeNoticeKeepRunning() const;
  QString runningTipText() const;
  QString runningTipMenuBarText() const;
  QString runningTipDismiss() const;
  QString settingsTitle() const;
  QString settingsProfile() const;
  QString settingsDevices() const;
  QString settingsAppLock() const;
  QString settingsBlockedUsers() const;
  QString settingsNotifications() const;
  QString settingsStickers() const;
  QString settingsTheme() const;
  QString settingsContactSupport() const;
  QString settingsNavSupport() const;
  QString settingsPrivacyAndSecurity() const;
  QString settingsPreferences() const;
  QString settingsOn() const;
  QString settingsOff() const;
  QString settingsBackToChats() const;
  QString stagingBadge() const;
  QString themeSystem() const;
  QString themeLight() const;
  QString themeDark() const;
  QString themeSystemSubtitle() const;
  QString themeLightSubtitle() const;
  QString themeDarkSubtitle() const;
  QString supportIntroSignedOut() const;
  QString supportIntroSignedIn() const;
  QString supportEmail() const;
  QString supportDetailsTitle() const;
  QString supportCopy() const;
  QString supportFootnoteSignedOut() const;
  QString supportFootnoteSignedIn() const;
  QString supportAppVersion() const;
  QString supportDevice() const;
  QString supportAccount() const;
  QString supportNoMailApp() const;
  QString supportCopied() const;
  QString supportSubject() const;
  QString notificationNewMessages(int count) const;
  QString notificationNewMessageFrom(const QString& name) const;
  QString notificationReaction(const QString& reaction) const;
  QString notificationReactionFrom(const QString& name, const QString& reaction) const;

  // Chat list.
  QString chatListPreviewFrom(const QString& sender, const QString& preview) const;
  QString chatListPreviewAlbumCaption(const QString& first, const QString& second) const;
  QString chatListPreviewPhotoCaption(const QString& caption) const;
  QString chatListPreviewVideoCaption(const QString& caption) const;
  QString chatListPreviewVoice(const QString& duration) const;
  QString chatListNamesAnd(const QString& first, const QString& second) const;
  QString chatListNoResultsTitle(const QString& query) const;
  QString unreadCount(int count) const;
  QString chatListSystemGroupCreated(const QString& actor, const QString& title) const;
  QString chatListSystemGroupRenamed(const QString& actor, const QString& title) const;
  QString chatListSystemGroupPhotoChanged(const QString& actor) const;
  QString chatListSystemMembersAdded(const QString& actor, const QString& names) const;
  QString chatListSystemMemberRemoved(const QString& actor, const QString& member) const;
  QString chatListSystemMemberLeft(const QString& member) const;
  QString chatListSystemMadeAdmin(const QString& actor, const QString& member) const;
  QString chatListSystemMadeMember(const QString& actor, const QString& member) const;
  QString chatListSystemMadeOwner(const QString& actor, const QString& member) const;
  QString muteSheetTitle(const QString& chat) const;

  // Messages and system events.
  QString messageSystemCreatedByAdmin(const QString& title) const;
  QString messageSystemRenamedByAdmin(const QString& title) const;
  QString messageSystemAddedByAdmin(const QString& names) const;
  QString messageSystemRemovedByAdmin(const QString& member) const;
  QString messageSystemMadeMember(const QString& actor, const QString& member) const;
  QString messageSystemMadeOwnerByAdmin(const QString& member) const;
  QString messageSystemNowOwner(const QString& member) const;
  QString messageSystemPinned(const QString& actor) const;
  QString messageKindAlbumPhotos(int count) const;
  QString messageKindAlbumVideos(int count) const;
  QString messageKindAlbumMixed(int count) const;
  QString messageCallVoice(int minutes) const;
  QString messageCallVideo(int minutes) const;
  QString messageForwardedFrom(const QString& name) const;
  QString messageSemanticsReplyTo(const QString& name, const QString& text) const;
  QString reactionTabAll(int count) const;
  QString reactionSummary(const QString& reactions) const;

  // Chat header and presence.
  QString chatHeaderMembers(int count) const;
  QString chatHeaderMembersOnline(const QString& members, int online) const;
  QString chatHeaderPersonTypingWord(const QString& name) const;
  QString chatHeaderManyTypingWord(int count) const;
  QString chatLastSeenMinutesAgo(int minutes) const;
  QString chatLastSeenTodayAt(const QString& time) const;
  QString chatLastSeenYesterdayAt(const QString& time) const;
  QString chatLastSeenOn(const QString& date) const;
  QString searchPersonOnline(const QString& name) const;

  // Dates and relative times.
  QString dateTodayAt(const QString& time) const;
  QString dateYesterdayAt(const QString& time) const;
  QString dateOnAt(const QString& date, const QString& time) const;
  QString relativeMinutesAgo(int minutes) const;
  QString relativeHoursAgo(int hours) const;
  QString relativeDaysAgo(int days) const;

  // Composer, pins, forwarding and search.
  QString composerReplyTo(const QString& name) const;
  QString composerCharactersLeft(int left) const;
  QString composerCharacterLimitReached() const;
  QString mentionPickerLabel(const QString& query) const;
  QString pinnedTitle(int count) const;
  QString pinnedBy(const QString& name) const;
  QString pinnedBarLabelOf(int index, int total) const;
  QString pinnedBarSemantics(const QString& label, const QString& text) const;
  QString pinnedItemSemantics(const QString& sender, const QString& time, const QString& text,
                              const QString& pinner) const;
  QString forwardFrom(const QString& chat) const;
  QString forwardSelectedCount(int count) const;
  QString forwardDone(int count) const;
  QString searchMatchCount(int index, int total) const;
  QString searchMatchCountMore(int count) const;

  // Attachments and media.
  QString attachTooLarge(const QString& file, const QString& size) const;
  QString attachTooLargeMany(int count) const;
  QString attachUnreadable(int count) const;
  QString dropTitle(const QString& chat) const;
  QString mediaPreviewTo(const QString& chat) const;
  QString mediaPreviewDialogTitle(int count, const QString& chat) const;
  QString mediaPreviewLeftOut(int count) const;
  QString mediaPreviewPhotoNumber(int number) const;
  QString mediaPreviewVideoNumber(int number) const;
  QString mediaPreviewPhotoOf(int index, int total) const;
  QString mediaPreviewVideoOf(int index, int total) const;
  QString mediaViewerCount(int index, int total) const;
  QString mediaViewerWhenAndCount(const QString& date, const QString& time, int index, int total) const;
  QString photoViewerPhotoLabel(const QString& name) const;
  QString albumMore(int count) const;
  QString albumMoreSemantics(int count) const;
  QString albumItemPercent(int percent) const;
  QString albumSending(int index, int total) const;
  QString albumNotSentPhotos(int count) const;
  QString albumNotSentVideos(int count) const;
  QString albumNotSentMixed(int count) const;
  QString uploadSendingPercent(int percent) const;
  QString fileDownload(const QString& file) const;
  QString locationMapLabel(const QString& place) const;
  QString locationAccuracy(int metres) const;

  // Stickers.
  QString stickerCount(int count) const;
  // `stickers` is the pack's stickerCount text.
  QString stickerPackSubtitle(const QString& stickers) const;
  QString stickerSendLabel(const QString& sticker) const;
  QString stickerShowPackInPanel(const QString& pack) const;
  QString stickerPackSendHint(const QString& chat) const;
  QString stickerPackClickHint(const QString& chat) const;

  // People, new chats, blocking and reports: fixed texts.
  QString newChatTitle() const;
  QString newChatSearchLabel() const;
  QString newChatSearchHint() const;
  QString newChatOfflineTitle() const;
  QString newChatOfflineBody() const;
  QString newChatFailedTitle() const;
  QString newChatFailedBody() const;
  QString newChatNoResultsBody() const;
  QString newChatPeopleHeader() const;
  QString newChatTypeToFind() const;
  QString newChatNewGroup() const;
  QString newChatOpenFailed() const;
  QString peopleTryAgain() const;
  QString peopleBack() const;
  QString peopleClose() const;
  QString peopleCancel() const;
  QString peopleNoConnection() const;
  QString personMoreOptions() const;
  QString personCopyPhone() const;
  QString personBlockUser() const;
  QString personPhoneCopied() const;
  QString personLoading() const;
  QString personNotFoundTitle() const;
  QString personNotFoundBody() const;
  QString personLoadFailedTitle() const;
  QString personLoadFailedBody() const;
  QString personMessage() const;
  QString personCall() const;
  QString personVideo() const;
  QString personMute() const;
  QString personUnmute() const;
  QString personUnblock() const;
  QString personBlocked() const;
  QString personOnline() const;
  QString personDeactivated() const;
  QString personSuspended() const;
  QString personPhoneLabel() const;
  QString personJobTitleLabel() const;
  QString personManagedNote() const;
  QString personProfileTitle() const;
  QString personCloseProfile() const;
  QString personMuteFailed() const;
  QString blockConfirm() const;
  QString blockedUsersTitle() const;
  QString blockedUsersLoadFailedTitle() const;
  QString blockedUsersLoadFailedBody() const;
  QString blockedUsersLoading() const;
  QString blockedUsersEmptyTitle() const;
  QString blockedUsersEmptyBodyWide() const;
  QString blockedUsersEmptyBodyNarrow() const;
  QString blockedUsersIntro() const;
  QString reportTitle() const;
  QString reportSend() const;
  QString reportReasonsTitle() const;
  QString reportReasonSpam() const;
  QString reportReasonHarassment() const;
  QString reportReasonInappropriate() const;
  QString reportReasonOther() const;
  QString reportDetailsLabel() const;
  QString reportDetailsHint() const;
  QString reportGone() const;
  QString reportSentNote() const;
  QString reportNetworkError() const;
  QString reportUnknownError() const;
  QString reportDeletedAccount() const;

  // People, new chats, blocking and reports.
  QString newChatResultCount(int count) const;
  QString newChatNoResultsTitle(const QString& query) const;
  QString newChatPersonUnavailable(const QString& name) const;
  QString peoplePickerSelectedCount(int count) const;
  QString peoplePickerRemove(const QString& name) const;
  QString personMoreOptionsFor(const QString& name) const;
  QString blockConfirmTitle(const QString& name) const;
  QString blockConfirmBody(const QString& name) const;
  QString blockFailed(const QString& name) const;
  QString unblockFailed(const QString& name) const;
  QString unblockedNote(const QString& name) const;
  QString blockedChatNote(const QString& name) const;
  QString unblockPersonLabel(const QString& name) const;
  QString reportAlsoBlock(const QString& name) const;
  QString reportSentBlockFailed(const QString& name) const;
  QString reportPrivacyNote(const QString& name) const;

  // Groups.
  QString groupInfoOwnedBy(const QString& members, const QString& owner) const;
  QString groupInfoViewAllMembers(int count) const;
  QString memberActionsLabel(const QString& name) const;
  QString memberMadeAdmin(const QString& name) const;
  QString memberRemovedAdmin(const QString& name) const;
  QString memberRemoveTitle(const QString& member, const QString& group) const;
  QString memberRemoved(const QString& name) const;
  QString memberNoLongerBody(const QString& group) const;
  QString leaveGroupTitle(const QString& group) const;
  QString leaveGroupBodyNewAdmin(const QString& name) const;
  QString leaveGroupBodyNewOwner(const QString& name) const;
  QString leaveGroupDone(const QString& group) const;

  // Calls.
  QString callScreenCalling(const QString& name) const;
  QString callScreenIncoming(const QString& name) const;
  QString callScreenVideo(const QString& name) const;
  QString callScreenOnCall(const QString& name) const;
  QString callLockedSemantics(const QString& title, const QString& status) const;
  QString callCardVoiceSemantics(const QString& name) const;
  QString callCardVideoSemantics(const QString& name) const;
  QString callPipSemantics(const QString& name) const;
  QString callBarVoice(const QString& duration) const;
  QString callBarVideo(const QString& duration) const;
  QString callBarDesktop(const QString& name, const QString& duration) const;
  QString callBarDesktopUntimed(const QString& name) const;
  QString callStatusEnded(const QString& duration) const;
  QString callWindowCloseBody(const QString& name) const;
  QString callRemoteCameraOff(const QString& name) const;
  QString callRemoteVideoLabel(const QString& name) const;
  QString callRemoteVideoSemantics(const QString& name) const;
  QString callsCallPerson(const QString& name) const;
  QString callsDetailWithOutcome(const QString& first, const QString& second, const QString& outcome) const;
  QString callsDurationHours(int hours, int minutes) const;
  QString callsDurationMinutes(int minutes) const;
  QString callSemanticsIncoming(const QString& call, const QString& time) const;
  QString callSemanticsOutgoing(const QString& call, const QString& time) const;
  QString navCallsMissed(int count) const;

  // Account, devices and security.
  QString deleteAccountConfirmBody(const QString& name, const QString& phone) const;

  // Account forms: change password, new password, delete account, profile.
  QString accountFormsCancel() const;
  QString accountFormsClose() const;
  QString changePasswordTitle() const;
  QString changePasswordCurrentLabel() const;
  QString changePasswordCurrentHint() const;
  QString changePasswordNewLabel() const;
  QString changePasswordNewHint() const;
  QString changePasswordConfirmLabel() const;
  QString changePasswordConfirmHint() const;
  QString changePasswordSave() const;
  QString changePasswordOtherDevices() const;
  QString newPasswordTitle() const;
  QString newPasswordSubtitle() const;
  QString newPasswordAdministratorSet() const;
  QString deleteAccountTitle() const;
  QString deleteAccountWhatIsDeleted() const;
  QString deleteAccountWhatStays() const;
  QString deleteAccountProfileTitle() const;
  QString deleteAccountProfileText() const;
  QString deleteAccountSignInsTitle() const;
  QString deleteAccountSignInsText() const;
  QString deleteAccountGroupsTitle() const;
  QString deleteAccountGroupsText() const;
  QString deleteAccountMessagesTitle() const;
  QString deleteAccountMessagesText() const;
  QString deleteAccountCannotBeUndone() const;
  QString deleteAccountContinue() const;
  QString deleteAccountKeep() const;
  QString deleteAccountPasswordLabel() const;
  QString deleteAccountPasswordHint() const;
  QString deleteAccountPasswordHintDialog() const;
  QString deleteAccountConfirmButton() const;
  QString deleteAccountConfirmHeading() const;
  QString deleteAccountConfirmNote() const;
  QString deleteAccountDialogTitle() const;
  QString deleteAccountPointProfile() const;
  QString deleteAccountPointMessages() const;
  QString deleteAccountDialogNote() const;
  QString deleteAccountWrongPassword() const;
  QString deleteAccountLastOwner() const;
  QString profileTitle() const;
  QString profilePasswordChanged() const;
  QString profileManagedNote() const;
  QString profileSignOutButton() const;
  QString profileSignOutTitle() const;
  QString profileSignOutBody() const;
  QString profileSignOutConfirm() const;
  QString profileDeleteAccountText() const;
  QString profileName() const;
  QString profilePhone() const;
  QString profileJobTitle() const;

  QString devicesIntro(int limit) const;
  QString deviceLimitBody(int limit) const;
  QString devicesSignOutAllBodyDesktop(const QString& devices) const;
  QString devicesSignOutAllBodyPhone(const QString& devices) const;
  QString devicesSignOutAllRejects(const QString& device) const;
  QString deviceActiveAgo(const QString& ago) const;
  QString deviceLastActiveYesterday(const QString& time) const;
  QString deviceLastActiveOn(const QString& date, const QString& time) const;
  // Devices screen.
  QString devicesTitle() const;
  QString devicesIntroNoLimit() const;
  QString deviceActiveNow() const;
  QString deviceDetailJoin(const QString& os, const QString& activity) const;
  QString devicesNamesAnd(const QString& first, const QString& last) const;
  QString devicesSignOut() const;
  QString devicesSignOutAll() const;
  QString devicesSignOutAllTitle() const;
  QString devicesSignOutAllConfirm() const;
  QString devicesStaysSignedInDesktop() const;
  QString devicesStaysSignedInPhone() const;
  QString devicesSignOutHint() const;
  QString devicesApprovalFailed() const;
  QString devicesRetry() const;
  QString errorRateLimitedSeconds(int seconds) const;
  QString errorRateLimitedMinutes(int minutes) const;
  QString pinDotsLabel(int entered) const;
  QString pinTriesLeft(int left) const;
  QString pinWait(int seconds) const;
  QString autoLockAfterSeconds(int seconds) const;
  QString autoLockAfterMinutes(int minutes) const;
  QString autoLockAfterHours(int hours) const;

  // App lock: the lock screen, the PIN setup screen and the app lock settings.
  QString pinLockTitle() const;
  QString pinLockSubtitle() const;
  QString pinForgotSignOut() const;
  QString pinSignOutTitle() const;
  QString pinSignOutBody() const;
  QString pinSignOutConfirm() const;
  QString pinCheckFailed() const;
  QString pinWrongTryAgain() const;
  QString pinBiometricLockedOut() const;
  QString pinUnlockWithFace() const;
  QString pinUnlockWithFingerprint() const;
  QString pinDeleteLastDigit() const;
  QString pinSetupCurrentTitle() const;
  QString pinSetupCurrentSubtitleTurnOff() const;
  QString pinSetupCurrentSubtitle() const;
  QString pinSetupCreateTitle() const;
  QString pinSetupCreateSubtitle() const;
  QString pinSetupConfirmTitle() const;
  QString pinSetupConfirmSubtitle() const;
  QString pinSetupBack() const;
  QString pinSetupPolicyNote() const;
  QString pinSetupMismatch() const;
  QString pinSetupSaveFailed() const;
  QString appLockChangeFailed() const;
  QString appLockTitle() const;
  QString appLockToggleSubtitle() const;
  QString appLockBiometricsTitle() const;
  QString appLockBiometricsSubtitle() const;
  QString appLockChangePin() const;
  QString appLockAutoLockTitle() const;
  QString appLockAutoLockImmediately() const;
  QString appLockBiometricsNotRecognised() const;
  QString appLockBiometricsSetUpFirst() const;
  QString appLockBiometricsTurnedOff() const;
  QString appLockRequiredNote() const;

  // Sign-in and account forms.
  QString authPhoneRequired() const;
  QString authPhoneInvalid() const;
  QString authNameRequired() const;
  QString authPasswordRequired() const;
  QString authPasswordCreate() const;
  QString authPasswordTooShort() const;
  QString authNewPasswordRequired() const;
  QString authNewPasswordSameAsCurrent() const;
  QString authNewPasswordSameAsAdminSet() const;
  QString authCurrentPasswordRequired() const;
  QString authCurrentPasswordIncorrect() const;
  QString authPasswordsMismatch() const;
  QString authInvalidCredentials() const;
  QString authNetworkError() const;
  QString authAlreadyRequested() const;
  QString authRequestsClosed() const;
  QString authUnknownError() const;
  QString errorRateLimitedUnknown() const;

  // Gate screens before sign-in.
  QString signInSubtitle() const;
  QString signInApprovedTitle() const;
  QString signInApprovedBody() const;
  QString signInUsernameLabel() const;
  QString signInUsernameHint() const;
  QString phoneCountryPrefix() const;
  QString signInPasswordLabel() const;
  QString signInPasswordHint() const;
  QString signInUsernameRequired() const;
  QString signInUsernameInvalid() const;
  QString signInSubmit() const;
  QString signInRequestAccess() const;
  QString signInContactSupport() const;
  QString signInFooterDeviceApproval() const;
  QString signInFooterAdminApproval() const;
  QString requestAccessTitle() const;
  QString requestAccessIntro() const;
  QString requestAccessIntroShort() const;
  QString requestAccessNameLabel() const;
  QString requestAccessPhoneLabel() const;
  QString requestAccessPhoneNote() const;
  QString requestAccessPasswordLabel() const;
  QString requestAccessPasswordHint() const;
  QString requestAccessSubmit() const;
  QString requestAccessBack() const;
  QString requestAccessFooter() const;
  QString pendingTitle() const;
  QString pendingBody() const;
  QString pendingName() const;
  QString pendingPhone() const;
  QString pendingRequested() const;
  QString authDetailStatus() const;
  QString pendingCheckStatus() const;
  QString pendingCancel() const;
  QString deviceWaitingTitle() const;
  QString deviceWaitingBody() const;
  QString deviceWaitingThisDevice() const;
  QString deviceWaitingSystem() const;
  QString deviceWaitingCancel() const;
  QString startingLabel() const;
  QString blockedPinAttemptsTitle() const;
  QString blockedPinAttemptsBody() const;
  QString blockedRejectedTitle() const;
  QString blockedRejectedBody() const;
  QString blockedDeviceLimitTitle() const;
  QString blockedDeletedTitle() const;
  QString blockedDeletedBody() const;
  QString blockedDeactivatedTitle() const;
  QString blockedDeactivatedBody() const;
  QString blockedSuspendedTitle() const;
  QString blockedSuspendedBody() const;
  QString blockedSignedOutTitle() const;
  QString blockedPasswordResetBody() const;
  QString blockedInactiveBody() const;
  QString blockedByAdministratorBody() const;
  QString blockedByAnotherDeviceBody() const;
  QString blockedSignInAgainBody() const;
  QString blockedSignIn() const;
  QString blockedBackToSignIn() const;
  QString blockedTryAgain() const;
  QString blockedReasonLabel() const;

  // Start-up while the keyring waits for the user or cannot be used.
  QString keyringWaitingTitle() const;
  QString keyringWaitingBody() const;
  QString keyringUnusableTitle() const;
  QString keyringUnusableBody() const;
  QString keyringTryAgain() const;

  // The local store rebuilt after damage.
  // The local store could not be read and starts again: what became of the
  // messages not sent yet (`kept` of them are still there; `unsentLost` when a
  // file that held them could not be read).
  QString storeRepairedNotice(int kept, bool unsentLost) const;
  // The same when only the file of the messages waiting to be sent could not
  // be read: the chats are as they were.
  QString outboxRepairedNotice(int kept, bool unsentLost) const;
  // The last messages queued could not be read back from that file's log.
  QString outboxLogLostNotice() const;

 protected:
  explicit AppLocalizations(QString localeName) : localeName_(std::move(localeName)) {}
  AppLocalizations(const AppLocalizations&) = default;
  AppLocalizations& operator=(const AppLocalizations&) = delete;

 private:
  QString localeName_;
};

// The English catalogue.
class AppLocalizationsEn final : public AppLocalizations {
 public:
  AppLocalizationsEn() : AppLocalizations(QStringLiteral("en")) {}
};

// The name to show for a person or sender: the name itself when it has any
// character that is not white space, otherwise the catalogue's "Unknown".
QString displayPersonName(const QString& name, const AppLocalizations& texts);

}  // namespace talvio
