/*
 * Supplies the English wording of the shared controls, one constant string per method. No method
 * reads state or calls another, so they can be used in any order and a derived class can replace
 * them singly. Labels are separate even where the words are equal, as with "Search" and "Search
 * people", because one is a short hint and the other a full name for the same field.
 */
#include "l10n/kit_texts.h"

#include "l10n/app_localizations.h"

namespace talvio {

using namespace Qt::StringLiterals;

QString KitTexts::back() const { return u"Back"_s; }
QString KitTexts::cancel() const { return u"Cancel"_s; }
QString KitTexts::close() const { return u"Close"_s; }
QString KitTexts::dismiss() const { return u"Dismiss"_s; }
QString KitTexts::tryAgain() const { return u"Try again"_s; }

// The five composer texts have the same wording as composerHint(), send(), stickersLabel(),
// attachLabel() and recordLabel() in ConversationTexts. They are separate literals, so change both
// places to keep them equal.
QString KitTexts::composerHint() const { return u"Message"_s; }
QString KitTexts::composerSend() const { return u"Send"_s; }
QString KitTexts::composerStickers() const { return u"Stickers"_s; }
QString KitTexts::composerAttach() const { return u"Attach a photo, video, file or location"_s; }
QString KitTexts::composerRecord() const { return u"Hold to record a voice message"_s; }

QString KitTexts::chatRowPinned() const { return u"Pinned"_s; }
QString KitTexts::chatRowMuted() const { return u"Muted"_s; }

// The duration exists here only as words. The caller has to pair each label with the matching time
// span: 1 hour, 8 hours and 2 days, which is 48 hours.
QString KitTexts::muteForOneHour() const { return u"For 1 hour"_s; }
QString KitTexts::muteForEightHours() const { return u"For 8 hours"_s; }
QString KitTexts::muteForTwoDays() const { return u"For 2 days"_s; }
// Has no end time: the mute lasts until the user undoes it.
QString KitTexts::muteForever() const { return u"Until I turn it back on"_s; }
QString KitTexts::muteConfirm() const { return u"Mute"_s; }
QString KitTexts::muteNote() const { return u"Muted chats still show an unread count, in grey."_s; }

QString KitTexts::statusActive() const { return u"Active"_s; }
QString KitTexts::statusPendingApproval() const { return u"Pending approval"_s; }
QString KitTexts::statusNotSignedIn() const { return u"Not signed in yet"_s; }
QString KitTexts::statusSuspended() const { return u"Suspended"_s; }
QString KitTexts::statusDeactivated() const { return u"Deactivated"_s; }
QString KitTexts::statusThisDevice() const { return u"This device"_s; }

QString KitTexts::tickSending() const { return u"Sending"_s; }
QString KitTexts::tickSent() const { return u"Sent"_s; }
QString KitTexts::tickRead() const { return u"Read"_s; }
// Marks failure, while the three ticks before it follow a message's normal course from sending
// through sent to read.
QString KitTexts::tickNotSent() const { return u"Not sent"_s; }

QString KitTexts::pickerChosenPeople() const { return u"Chosen people"_s; }
QString KitTexts::pickerSearchHint() const { return u"Search"_s; }
QString KitTexts::pickerSearchLabel() const { return u"Search people"_s; }
QString KitTexts::pickerAlreadyInGroup() const { return u"Already in the group"_s; }
QString KitTexts::pickerLoading() const { return u"Loading people"_s; }
// Mentions phone numbers and accounts, so it explains an empty search result and not a failed one.
QString KitTexts::pickerNoResultsBody() const {
  return u"Check the spelling, or search by phone number. Only people with a Talvio account appear here."_s;
}
QString KitTexts::pickerOfflineTitle() const { return u"Search needs a connection"_s; }
// Promises that people come back with the connection and so asks for no action. pickerFailedBody()
// is for other errors and asks the user to try again.
QString KitTexts::pickerOfflineBody() const {
  return u"Talvio cannot connect right now. People appear again when you are back online."_s;
}
QString KitTexts::pickerFailedTitle() const { return u"People could not be loaded"_s; }
QString KitTexts::pickerFailedBody() const { return u"Something went wrong. Try again."_s; }

}  // namespace talvio
