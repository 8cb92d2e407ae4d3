#pragma once

#include <QString>

namespace talvio {

class AppLocalizations;

// The fixed English texts of an open conversation: the chat screen, its
// header and pane, the thread, the rows and the composer.
class ConversationTexts {
 public:
  static const ConversationTexts& of(const AppLocalizations& texts);

  QString removedTitle() const { return QStringLiteral("You are no longer a member"); }
  QString removedBody(const QString& title) const {
    return QStringLiteral("You were removed from ") + title +
           QStringLiteral(", or left it on another device. Its messages are no longer on this device.");
  }
  QString backToChats() const { return QStringLiteral("Back to chats"); }
  QString notFoundTitle() const { return QStringLiteral("This chat is not available"); }
  QString notFoundBody() const {
    return QStringLiteral("You may have left it, or been removed from it. Go back to your chats.");
  }
  QString openErrorTitle() const { return QStringLiteral("This chat did not load"); }
  QString openErrorBody() const { return QStringLiteral("Something went wrong while opening this chat. Try again."); }
  QString tryAgain() const { return QStringLiteral("Try again"); }
  QString loadingMessages() const { return QStringLiteral("Loading messages"); }
  QString messagesErrorTitle() const { return QStringLiteral("Messages did not load"); }
  QString emptyThread() const { return QStringLiteral("No messages yet. Say hello."); }
  // The thread's name for assistive technology.
  QString messages() const { return QStringLiteral("Messages"); }
  QString loadingEarlier() const { return QStringLiteral("Loading earlier messages"); }
  QString unreadDivider() const { return QStringLiteral("Unread messages"); }
  QString jumpFailed() const {
    return QStringLiteral("The message could not be loaded. Try again when you are back online.");
  }
  QString jumpGone() const { return QStringLiteral("That message is no longer in this chat."); }
  QString noConnection() const { return QStringLiteral("No connection. Try again when you are back online."); }
  QString you() const { return QStringLiteral("You"); }
  QString edited() const { return QStringLiteral("Edited"); }
  QString notSent() const { return QStringLiteral("Not sent."); }
  // The status word of a failed message in its spoken label.
  QString notSentStatus() const { return QStringLiteral("Not sent"); }
  QString openProfileOf(const QString& name) const { return QStringLiteral("Open ") + name + QStringLiteral("'s profile"); }
  QString delete_() const { return QStringLiteral("Delete"); }
  QString callBack() const { return QStringLiteral("Call back"); }
  QString reply() const { return QStringLiteral("Reply"); }
  QString edit() const { return QStringLiteral("Edit"); }
  QString copyText() const { return QStringLiteral("Copy text"); }
  QString openLinkConfirm() const { return QStringLiteral("Open"); }
  QString linkRefused() const { return QStringLiteral("This link cannot be opened."); }

  QString searchInChat() const { return QStringLiteral("Search in this chat"); }
  QString groupInfo() const { return QStringLiteral("Group info"); }
  QString opensGroupInfo() const { return QStringLiteral("Opens group info"); }
  QString opensProfile() const { return QStringLiteral("Opens the profile"); }
  QString deletedAccount() const { return QStringLiteral("Deleted account"); }
  QString deletedSubtitle() const { return QStringLiteral("No longer on Talvio"); }
  QString connecting() const { return QStringLiteral("Connecting"); }
  QString blocked() const { return QStringLiteral("blocked"); }
  QString typing() const { return QStringLiteral("typing"); }
  QString online() const { return QStringLiteral("online"); }

  QString composerHint() const { return QStringLiteral("Message"); }
  QString send() const { return QStringLiteral("Send"); }
  QString saveChanges() const { return QStringLiteral("Save changes"); }
  QString keyHint() const { return QStringLiteral("Enter to send · Shift + Enter for a new line"); }
  QString editMessage() const { return QStringLiteral("Edit message"); }
  QString cancelEditing() const { return QStringLiteral("Cancel editing"); }
  QString cancelReply() const { return QStringLiteral("Cancel reply"); }
  QString editFailed() const { return QStringLiteral("The message could not be edited. Try again."); }
  QString stickersLabel() const { return QStringLiteral("Stickers"); }
  QString attachLabel() const { return QStringLiteral("Attach a photo, video, file or location"); }
  QString recordLabel() const { return QStringLiteral("Hold to record a voice message"); }
  QString deletedNote() const {
    return QStringLiteral("This person deleted their account. You can read earlier messages but cannot send new ones.");
  }
};

}  // namespace talvio
