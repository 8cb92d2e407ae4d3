/*
 * Supplies the wording for acting on a chat message: its menu, the outcome of an action, and the
 * views for reactions, pins, forwarding and search. Most methods return a constant string; a few
 * build a sentence from a count, an emoji or a list of names, or choose between two wordings.
 * Nothing is stored between calls, so the caller passes in whatever a sentence depends on. The
 * methods are virtual, so a subclass can reword one text and keep the others.
 */
#pragma once

#include <QString>
#include <QStringList>

namespace talvio {

// The fixed English texts of the message menu, reactions, pins, forwarding
// and in-chat search.
class MessageActionTexts {
 public:
  virtual ~MessageActionTexts() = default;

  virtual QString messageActions() const { return QStringLiteral("Message actions"); }
  // The entries of the message menu.
  virtual QString actionReply() const { return QStringLiteral("Reply"); }
  virtual QString actionForward() const { return QStringLiteral("Forward"); }
  virtual QString actionCopyText() const { return QStringLiteral("Copy text"); }
  virtual QString actionEdit() const { return QStringLiteral("Edit"); }
  virtual QString actionPin() const { return QStringLiteral("Pin"); }
  // Counterpart of actionPin() for a message that is already pinned; the caller picks between the
  // two, as no state is kept here.
  virtual QString actionUnpin() const { return QStringLiteral("Unpin"); }
  virtual QString actionReport() const { return QStringLiteral("Report"); }
  virtual QString actionDelete() const { return QStringLiteral("Delete"); }
  // The quick reactions, spoken.
  virtual QString reactThumbsUp() const { return QStringLiteral("React with thumbs up"); }
  virtual QString reactHeart() const { return QStringLiteral("React with heart"); }
  virtual QString reactLaughing() const { return QStringLiteral("React with laughing"); }
  virtual QString reactSurprised() const { return QStringLiteral("React with surprised"); }
  virtual QString reactSad() const { return QStringLiteral("React with sad"); }
  virtual QString reactThankYou() const { return QStringLiteral("React with thank you"); }
  // The general label, with no reaction named; reactWith() is the form that names one.
  virtual QString react() const { return QStringLiteral("React"); }
  virtual QString cancel() const { return QStringLiteral("Cancel"); }
  virtual QString messageCopied() const { return QStringLiteral("Message copied."); }
  virtual QString deleteTitle() const { return QStringLiteral("Delete this message?"); }
  // The body warns that the deletion reaches everyone and is final, so it has to stay in step with
  // what confirming really does.
  virtual QString deleteBody() const {
    return QStringLiteral("It will be removed for everyone in this chat. You cannot undo this.");
  }
  virtual QString deleteConfirm() const { return QStringLiteral("Delete message"); }
  virtual QString deleteFailed() const { return QStringLiteral("The message could not be deleted. Try again."); }
  // A refusal by permission, kept apart from deleteFailed() because trying again would not change
  // the answer.
  virtual QString deleteNotAllowed() const { return QStringLiteral("You are not allowed to delete this message."); }
  virtual QString pinned() const { return QStringLiteral("Message pinned."); }
  virtual QString unpinned() const { return QStringLiteral("Message unpinned."); }
  // Names who may pin, and speaks of a group, so it does not fit a refusal in a chat between two
  // people.
  virtual QString pinAdminsOnly() const {
    return QStringLiteral("Only the owner and admins can pin messages in this group.");
  }
  // The 50 is written into the sentence and is not read from a setting. If the limit on pins
  // changes, this text has to be changed with it.
  virtual QString pinLimit() const {
    return QStringLiteral("This chat already has 50 pinned messages, the most it can have. Unpin one first.");
  }
  // One text covers both pinning and unpinning, so it speaks of changing the pin.
  virtual QString pinFailed() const { return QStringLiteral("The pin could not be changed. Try again."); }
  virtual QString forwardFailed() const { return QStringLiteral("The message could not be forwarded. Try again."); }
  // A forward that reached some chats and not others names the ones it missed.
  virtual QString forwardPartly(int done, const QStringList& missed) const {
    // Joins the count, the singular or plural noun and the missed names. With done = 2 and missed
    // = {"Ana", "Ben"} it gives "Forwarded to 2 chats. Not forwarded to Ana, Ben."; done = 1 gives
    // "1 chat" and done = 0 gives "0 chats". It expects at least one missed name, since an empty
    // list would leave nothing between "to" and the full stop. The names appear in the order of
    // the list.
    return QStringLiteral("Forwarded to ") + QString::number(done) +
           (done == 1 ? QStringLiteral(" chat") : QStringLiteral(" chats")) + QStringLiteral(". Not forwarded to ") +
           missed.join(QStringLiteral(", ")) + QStringLiteral(".");
  }
  virtual QString reactionFailed() const { return QStringLiteral("The reaction could not be saved."); }
  virtual QString noConnection() const { return QStringLiteral("No connection. Try again when you are back online."); }

  // Reactions.
  virtual QString yourReaction() const { return QStringLiteral("your reaction"); }
  // The count is the total with the reader's own reaction in it, so 3 means two other reactions
  // and gives "3 reactions, including yours". Use reactionCount() when the reader has not reacted.
  virtual QString reactionsIncludingYours(qint64 count) const {
    return QString::number(count) + QStringLiteral(" reactions, including yours");
  }
  // Only 1 takes the singular: 0 gives "0 reactions" and 2 gives "2 reactions". QString::number()
  // adds no digit grouping, so 1200 gives "1200 reactions".
  virtual QString reactionCount(qint64 count) const {
    return count == 1 ? QStringLiteral("1 reaction") : QString::number(count) + QStringLiteral(" reactions");
  }
  // The layout decides the verb: two panes are taken to mean a mouse, one pane a touch screen. The
  // rest of the sentence is the same.
  virtual QString tapToRemove(bool twoPane) const {
    return twoPane ? QStringLiteral("Click to remove your reaction") : QStringLiteral("Tap to remove your reaction");
  }
  // Appends the emoji itself, where the fixed texts such as reactHeart() put the reaction into
  // words. The literal ends in a space, so the emoji must come without one.
  virtual QString reactWith(const QString& emoji) const { return QStringLiteral("React with ") + emoji; }
  // The emoji goes last, after the literal's closing space, and is inserted as given.
  virtual QString removeYourReaction(const QString& emoji) const {
    return QStringLiteral("Remove your reaction ") + emoji;
  }
  virtual QString seeWhoReacted() const { return QStringLiteral("See who reacted"); }
  virtual QString reactions() const { return QStringLiteral("Reactions"); }
  virtual QString loading() const { return QStringLiteral("Loading"); }
  virtual QString whoReactedFailed() const { return QStringLiteral("Who reacted did not load."); }
  virtual QString tryAgain() const { return QStringLiteral("Try again"); }
  virtual QString you() const { return QStringLiteral("You"); }
  virtual QString unknown() const { return QStringLiteral("Unknown"); }
  virtual QString close() const { return QStringLiteral("Close"); }

  // Pins.
  virtual QString pinnedOne() const { return QStringLiteral("Pinned:"); }
  virtual QString allPinned() const { return QStringLiteral("All pinned messages"); }
  virtual QString pinnedMessages() const { return QStringLiteral("Pinned messages"); }
  virtual QString noPinned() const { return QStringLiteral("No pinned messages."); }
  // Same word as actionUnpin(), but a separate method, so an override can word the menu entry and
  // this one differently.
  virtual QString unpin() const { return QStringLiteral("Unpin"); }
  virtual QString unpinAllMessages() const { return QStringLiteral("Unpin all messages"); }
  virtual QString unpinAllTitle() const { return QStringLiteral("Unpin all messages?"); }
  // Makes clear that unpinning does not delete: the messages stay in the chat and only their place
  // at the top is lost, for everyone.
  virtual QString unpinAllBody() const {
    return QStringLiteral("They stay in the chat. Nobody will see them pinned at the top any more.");
  }
  virtual QString unpinAllConfirm() const { return QStringLiteral("Unpin all"); }
  virtual QString pinnedByYou() const { return QStringLiteral("Pinned by you"); }
  virtual QString back() const { return QStringLiteral("Back"); }

  // Forwarding.
  virtual QString forwardTo() const { return QStringLiteral("Forward to"); }
  virtual QString forwardSearch() const { return QStringLiteral("Search people and groups"); }
  virtual QString forward() const { return QStringLiteral("Forward"); }

  // In-chat search.
  virtual QString search() const { return QStringLiteral("Search"); }
  virtual QString searchInChat() const { return QStringLiteral("Search in this chat"); }
  virtual QString closeSearch() const { return QStringLiteral("Close search"); }
  // A prompt for when nothing has been typed yet; noMatches() is for a search that ran and found
  // nothing.
  virtual QString typeToSearch() const { return QStringLiteral("Type to search this chat"); }
  virtual QString searching() const { return QStringLiteral("Searching\u2026"); }
  virtual QString searchFailed() const { return QStringLiteral("Messages could not be searched."); }
  virtual QString noMatches() const { return QStringLiteral("No matches"); }
  virtual QString previousMatch() const { return QStringLiteral("Previous match"); }
  virtual QString nextMatch() const { return QStringLiteral("Next match"); }
};

}  // namespace talvio
