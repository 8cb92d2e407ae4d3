/*
 * Gives the chats home and its rows their wording: a call returns one fixed English label or
 * sentence and involves no parameter, field or other method, so calls can come in any order and be
 * repeated freely. Choosing between variants, such as wide and narrow or voice and video, is left
 * to the caller. Wording shared by several strings is typed out in each of them, so a change to
 * one does not reach the others.
 */
#include "l10n/chat_texts.h"

#include "l10n/app_localizations.h"

namespace talvio {

using namespace Qt::StringLiterals;

// The _s suffix builds the QString over the literal's own read-only UTF-16 data, so returning it
// by value allocates nothing. A caller that modifies its string gets a separate copy first.
QString ChatTexts::chatsTitle() const { return u"Chats"_s; }
QString ChatTexts::chatsConnecting() const { return u"Connecting"_s; }
QString ChatTexts::chatsSearchBack() const { return u"Back"_s; }
QString ChatTexts::chatsSearchLabel() const { return u"Search chats and messages"_s; }
QString ChatTexts::chatsSearchHint() const { return u"Search"_s; }
QString ChatTexts::chatsNewChat() const { return u"New chat"_s; }
QString ChatTexts::chatListLoadingLabel() const { return u"Loading chats"_s; }
QString ChatTexts::chatListErrorTitle() const { return u"Chats did not load"_s; }
QString ChatTexts::chatListErrorBody() const { return u"Check your internet connection and try again."_s; }
QString ChatTexts::chatListRetry() const { return u"Try again"_s; }
QString ChatTexts::chatListEmptyTitle() const { return u"No chats yet"_s; }
// Sends the reader to a menu, while the narrow text names a pencil button, so each one fits only a
// layout that shows that control.
QString ChatTexts::chatListEmptyBodyWide() const { return u"Open the menu and choose New chat to find a colleague."_s; }
QString ChatTexts::chatListEmptyBodyNarrow() const {
  return u"Tap the pencil button to find a colleague and start a chat."_s;
}
QString ChatTexts::chatListNoResultsBody() const { return u"Check the spelling or try a different word."_s; }
// The leading space is part of the text and separates it from whatever is put in front. Without
// it, "Connecting…" plus this tail would read "Connecting…Messages will send".
QString ChatTexts::chatListBannerConnectingTail() const { return u" Messages will send when you are back online."_s; }
// Equals "Connecting…" followed by the tail above, held as one whole string. Reword both together,
// or the two stop matching.
QString ChatTexts::chatListBannerConnectingSpoken() const {
  return u"Connecting… Messages will send when you are back online."_s;
}
QString ChatTexts::chatListBannerOffline() const {
  return u"No connection. Messages will send when you are back online."_s;
}
QString ChatTexts::noChatSelectedTitle() const { return u"Select a chat"_s; }
QString ChatTexts::noChatSelectedBody() const {
  return u"Choose a conversation from the list, or start a new one from the menu."_s;
}
QString ChatTexts::chatRowPinToTop() const { return u"Pin to top"_s; }
QString ChatTexts::chatRowPin() const { return u"Pin"_s; }
QString ChatTexts::chatRowUnpin() const { return u"Unpin"_s; }
QString ChatTexts::chatRowMute() const { return u"Mute"_s; }
QString ChatTexts::chatRowUnmute() const { return u"Unmute"_s; }
QString ChatTexts::chatRowMarkRead() const { return u"Mark as read"_s; }
QString ChatTexts::chatRowMarkUnread() const { return u"Mark as unread"_s; }
// This word and the next describe a state; the two "Mark as" texts above name the actions that
// change it.
QString ChatTexts::chatRowRead() const { return u"Read"_s; }
QString ChatTexts::chatRowUnread() const { return u"Unread"_s; }
// Names no particular action, so the same sentence fits a failed pin, mute or read change.
QString ChatTexts::chatRowUpdateFailed() const {
  return u"Talvio could not update this chat. Check your connection and try again."_s;
}
QString ChatTexts::chatListNoMessages() const { return u"No messages yet"_s; }
QString ChatTexts::chatListYou() const { return u"You"_s; }
QString ChatTexts::chatListPreviewVoiceMessage() const { return u"Voice message"_s; }
QString ChatTexts::chatListPreviewPhoto() const { return u"Photo"_s; }
QString ChatTexts::chatListPreviewVideo() const { return u"Video"_s; }
QString ChatTexts::chatListPreviewLocation() const { return u"Location"_s; }
QString ChatTexts::chatListPreviewSticker() const { return u"Sticker"_s; }
QString ChatTexts::chatListPreviewChatUpdated() const { return u"This chat was updated"_s; }
QString ChatTexts::chatListCallMissedVoice() const { return u"Missed voice call"_s; }
QString ChatTexts::chatListCallMissedVideo() const { return u"Missed video call"_s; }
QString ChatTexts::chatListCallVoice() const { return u"Voice call"_s; }
QString ChatTexts::chatListCallVideo() const { return u"Video call"_s; }
QString ChatTexts::chatListCallDeclinedVoice() const { return u"Declined voice call"_s; }
QString ChatTexts::chatListCallDeclinedVideo() const { return u"Declined video call"_s; }
// The middle dot is outside ASCII, so the compiler has to read this source as UTF-8 or the
// separator comes out garbled. The ellipsis in the spoken banner has the same need.
QString ChatTexts::callLogVoiceNoAnswer() const { return u"Voice call · No answer"_s; }
QString ChatTexts::callLogVideoNoAnswer() const { return u"Video call · No answer"_s; }

}  // namespace talvio
