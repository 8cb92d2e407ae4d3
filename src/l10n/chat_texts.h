#pragma once

#include <QString>

namespace talvio {

class AppLocalizations;

// The English texts of the chats home, the chat list rows and their previews:
// the chats block of the catalogue, reached through the app's catalogue.
class ChatTexts {
 public:
  static const ChatTexts& of(const AppLocalizations& texts);

  QString chatsTitle() const;
  QString chatsConnecting() const;
  QString chatsSearchBack() const;
  QString chatsSearchLabel() const;
  QString chatsSearchHint() const;
  QString chatsNewChat() const;
  QString chatListLoadingLabel() const;
  QString chatListErrorTitle() const;
  QString chatListErrorBody() const;
  QString chatListRetry() const;
  QString chatListEmptyTitle() const;
  QString chatListEmptyBodyWide() const;
  QString chatListEmptyBodyNarrow() const;
  QString chatListNoResultsBody() const;
  QString chatListBannerConnectingTail() const;
  QString chatListBannerConnectingSpoken() const;
  QString chatListBannerOffline() const;
  QString noChatSelectedTitle() const;
  QString noChatSelectedBody() const;
  QString chatRowPinToTop() const;
  QString chatRowPin() const;
  QString chatRowUnpin() const;
  QString chatRowMute() const;
  QString chatRowUnmute() const;
  QString chatRowMarkRead() const;
  QString chatRowMarkUnread() const;
  QString chatRowRead() const;
  QString chatRowUnread() const;
  QString chatRowUpdateFailed() const;
  QString chatListNoMessages() const;
  QString chatListYou() const;
  QString chatListPreviewVoiceMessage() const;
  QString chatListPreviewPhoto() const;
  QString chatListPreviewVideo() const;
  QString chatListPreviewLocation() const;
  QString chatListPreviewSticker() const;
  QString chatListPreviewChatUpdated() const;
  QString chatListCallMissedVoice() const;
  QString chatListCallMissedVideo() const;
  QString chatListCallVoice() const;
  QString chatListCallVideo() const;
  QString chatListCallDeclinedVoice() const;
  QString chatListCallDeclinedVideo() const;
  // A call the user placed that nobody answered, in the thread.
  QString callLogVoiceNoAnswer() const;
  QString callLogVideoNoAnswer() const;
};

}  // namespace talvio
