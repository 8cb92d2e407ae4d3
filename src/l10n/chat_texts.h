/*
 * Declares the chat list's wording as virtual const methods whose English bodies sit in the
 * matching source file. A derived class can replace single strings and inherit the rest, and a
 * caller holding a reference to the base gets the replacement through dynamic dispatch. There is
 * no data member, so no call can affect the result of another.
 */
#pragma once

#include <QString>

namespace talvio {

class AppLocalizations;

// The English texts of the chats home, the chat list rows and their previews:
// the chats block of the catalogue (`texts.chats()`).
class ChatTexts {
 public:
  // Virtual so that deleting a derived object through a ChatTexts pointer runs the derived
  // destructor; without it that delete would be undefined behaviour.
  virtual ~ChatTexts() = default;

  virtual QString chatsTitle() const;
  virtual QString chatsConnecting() const;
  virtual QString chatsSearchBack() const;
  virtual QString chatsSearchLabel() const;
  virtual QString chatsSearchHint() const;
  virtual QString chatsNewChat() const;
  virtual QString chatListLoadingLabel() const;
  virtual QString chatListErrorTitle() const;
  virtual QString chatListErrorBody() const;
  virtual QString chatListRetry() const;
  virtual QString chatListEmptyTitle() const;
  virtual QString chatListEmptyBodyWide() const;
  virtual QString chatListEmptyBodyNarrow() const;
  virtual QString chatListNoResultsBody() const;
  virtual QString chatListBannerConnectingTail() const;
  // Override this together with chatListBannerConnectingTail(): the English body repeats the
  // tail's sentence instead of calling it, so replacing the tail alone leaves this text unchanged.
  virtual QString chatListBannerConnectingSpoken() const;
  virtual QString chatListBannerOffline() const;
  virtual QString noChatSelectedTitle() const;
  virtual QString noChatSelectedBody() const;
  virtual QString chatRowPinToTop() const;
  virtual QString chatRowPin() const;
  virtual QString chatRowUnpin() const;
  virtual QString chatRowMute() const;
  virtual QString chatRowUnmute() const;
  virtual QString chatRowMarkRead() const;
  virtual QString chatRowMarkUnread() const;
  virtual QString chatRowRead() const;
  virtual QString chatRowUnread() const;
  virtual QString chatRowUpdateFailed() const;
  virtual QString chatListNoMessages() const;
  virtual QString chatListYou() const;
  virtual QString chatListPreviewVoiceMessage() const;
  virtual QString chatListPreviewPhoto() const;
  virtual QString chatListPreviewVideo() const;
  virtual QString chatListPreviewLocation() const;
  virtual QString chatListPreviewSticker() const;
  virtual QString chatListPreviewChatUpdated() const;
  // Medium and outcome are encoded in the method name, not passed in, so the caller picks one of
  // six: missed, plain or declined, for voice or for video.
  virtual QString chatListCallMissedVoice() const;
  virtual QString chatListCallMissedVideo() const;
  virtual QString chatListCallVoice() const;
  virtual QString chatListCallVideo() const;
  virtual QString chatListCallDeclinedVoice() const;
  virtual QString chatListCallDeclinedVideo() const;
  // A call the user placed that nobody answered, in the thread.
  virtual QString callLogVoiceNoAnswer() const;
  virtual QString callLogVideoNoAnswer() const;
};

}  // namespace talvio
