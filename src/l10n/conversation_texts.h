/*
 * Holds the wording of an open chat as inline virtual methods, so a derived class can replace one
 * string and keep the English for the rest. Most methods return a constant; the two that take a
 * title or a name build a sentence around it. Nothing is stored in the object, so calls are
 * independent and need no order. Deciding which text applies, for example a retryable failure or a
 * final one, is the caller's job.
 */
#pragma once

#include <QString>

namespace talvio {

class AppLocalizations;

// The fixed English texts of an open conversation: the chat screen, its
// header and pane, the thread, the rows and the composer.
class ConversationTexts {
 public:
  // Lets a derived set of texts be destroyed correctly through a pointer to this base class.
  virtual ~ConversationTexts() = default;

  virtual QString removedTitle() const { return QStringLiteral("You are no longer a member"); }
  // The title lands in the middle of the sentence: "Design" gives "You were removed from Design,
  // or left it on another device." An empty title leaves a gap before the comma, so pass a name
  // that can be shown.
  virtual QString removedBody(const QString& title) const {
    // Joined with + instead of a %1 placeholder, so a title that itself contains something like
    // "%1" is kept as it is and not treated as a marker.
    return QStringLiteral("You were removed from ") + title +
           QStringLiteral(", or left it on another device. Its messages are no longer on this device.");
  }
  virtual QString backToChats() const { return QStringLiteral("Back to chats"); }
  virtual QString notFoundTitle() const { return QStringLiteral("This chat is not available"); }
  // Covers both leaving and being removed without saying which happened, and takes no title, so it
  // works when the chat's name is not known.
  virtual QString notFoundBody() const {
    return QStringLiteral("You may have left it, or been removed from it. Go back to your chats.");
  }
  virtual QString openErrorTitle() const { return QStringLiteral("This chat did not load"); }
  virtual QString openErrorBody() const {
    return QStringLiteral("Something went wrong while opening this chat. Try again.");
  }
  virtual QString tryAgain() const { return QStringLiteral("Try again"); }
  virtual QString loadingMessages() const { return QStringLiteral("Loading messages"); }
  virtual QString messagesErrorTitle() const { return QStringLiteral("Messages did not load"); }
  virtual QString emptyThread() const { return QStringLiteral("No messages yet. Say hello."); }
  // The thread's name for assistive technology.
  virtual QString messages() const { return QStringLiteral("Messages"); }
  virtual QString loadingEarlier() const { return QStringLiteral("Loading earlier messages"); }
  virtual QString unreadDivider() const { return QStringLiteral("Unread messages"); }
  // Offers a retry, so it suits a message that may still exist but could not be fetched. The next
  // text is final and suits one that is gone; swapping them would invite pointless retries or hide
  // a useful one.
  virtual QString jumpFailed() const {
    return QStringLiteral("The message could not be loaded. Try again when you are back online.");
  }
  virtual QString jumpGone() const { return QStringLiteral("That message is no longer in this chat."); }
  virtual QString noConnection() const { return QStringLiteral("No connection. Try again when you are back online."); }
  virtual QString you() const { return QStringLiteral("You"); }
  virtual QString edited() const { return QStringLiteral("Edited"); }
  // Ends in a full stop because it reads as a sentence of its own. The status variant below has
  // none, so it can sit inside a longer label.
  virtual QString notSent() const { return QStringLiteral("Not sent."); }
  // The status word of a failed message in its spoken label.
  virtual QString notSentStatus() const { return QStringLiteral("Not sent"); }
  // Adds 's to the name whatever its last letter: "Sam" gives "Open Sam's profile" and "Chris"
  // gives "Open Chris's profile". An empty name would give "Open 's profile".
  virtual QString openProfileOf(const QString& name) const {
    return QStringLiteral("Open ") + name + QStringLiteral("'s profile");
  }
  // The trailing underscore is needed because delete is a C++ keyword and cannot name a method.
  virtual QString delete_() const { return QStringLiteral("Delete"); }
  virtual QString callBack() const { return QStringLiteral("Call back"); }
  virtual QString reply() const { return QStringLiteral("Reply"); }
  virtual QString edit() const { return QStringLiteral("Edit"); }
  virtual QString copyText() const { return QStringLiteral("Copy text"); }
  virtual QString openLinkConfirm() const { return QStringLiteral("Open"); }
  virtual QString linkRefused() const { return QStringLiteral("This link cannot be opened."); }

  virtual QString searchInChat() const { return QStringLiteral("Search in this chat"); }
  virtual QString groupInfo() const { return QStringLiteral("Group info"); }
  virtual QString opensGroupInfo() const { return QStringLiteral("Opens group info"); }
  virtual QString opensProfile() const { return QStringLiteral("Opens the profile"); }
  virtual QString deletedAccount() const { return QStringLiteral("Deleted account"); }
  virtual QString deletedSubtitle() const { return QStringLiteral("No longer on Talvio"); }
  virtual QString connecting() const { return QStringLiteral("Connecting"); }
  // Lower case here and in the next two texts, unlike the capitalised labels around them; keep the
  // three alike so that switching from one to another does not change the style.
  virtual QString blocked() const { return QStringLiteral("blocked"); }
  virtual QString typing() const { return QStringLiteral("typing"); }
  virtual QString online() const { return QStringLiteral("online"); }

  virtual QString composerHint() const { return QStringLiteral("Message"); }
  virtual QString send() const { return QStringLiteral("Send"); }
  virtual QString saveChanges() const { return QStringLiteral("Save changes"); }
  // States key bindings as plain text. It has no link to the code that handles the keys, so a
  // changed shortcut has to be changed here as well.
  virtual QString keyHint() const { return QStringLiteral("Enter to send · Shift + Enter for a new line"); }
  virtual QString editMessage() const { return QStringLiteral("Edit message"); }
  virtual QString cancelEditing() const { return QStringLiteral("Cancel editing"); }
  virtual QString cancelReply() const { return QStringLiteral("Cancel reply"); }
  virtual QString editFailed() const { return QStringLiteral("The message could not be edited. Try again."); }
  virtual QString stickersLabel() const { return QStringLiteral("Stickers"); }
  virtual QString attachLabel() const { return QStringLiteral("Attach a photo, video, file or location"); }
  virtual QString recordLabel() const { return QStringLiteral("Hold to record a voice message"); }
  // Says that reading still works and sending does not, so it is only true where the earlier
  // messages stay visible and the composer is withheld.
  virtual QString deletedNote() const {
    return QStringLiteral("This person deleted their account. You can read earlier messages but cannot send new ones.");
  }
};

}  // namespace talvio
