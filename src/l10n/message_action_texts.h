#pragma once

#include <QString>
#include <QStringList>

namespace talvio {

// The fixed English texts of the message menu, reactions, pins, forwarding
// and in-chat search.
class MessageActionTexts {
 public:
  static const MessageActionTexts& of() {
    static const MessageActionTexts texts;
    return texts;
  }

  QString messageActions() const { return QStringLiteral("Message actions"); }
  QString react() const { return QStringLiteral("React"); }
  QString cancel() const { return QStringLiteral("Cancel"); }
  QString messageCopied() const { return QStringLiteral("Message copied."); }
  QString deleteTitle() const { return QStringLiteral("Delete this message?"); }
  QString deleteBody() const {
    return QStringLiteral("It will be removed for everyone in this chat. You cannot undo this.");
  }
  QString deleteConfirm() const { return QStringLiteral("Delete message"); }
  QString deleteFailed() const { return QStringLiteral("The message could not be deleted. Try again."); }
  QString deleteNotAllowed() const { return QStringLiteral("You are not allowed to delete this message."); }
  QString pinned() const { return QStringLiteral("Message pinned."); }
  QString unpinned() const { return QStringLiteral("Message unpinned."); }
  QString pinAdminsOnly() const { return QStringLiteral("Only the owner and admins can pin messages in this group."); }
  QString pinLimit() const {
    return QStringLiteral("This chat already has 50 pinned messages, the most it can have. Unpin one first.");
  }
  QString pinFailed() const { return QStringLiteral("The pin could not be changed. Try again."); }
  QString forwardFailed() const { return QStringLiteral("The message could not be forwarded. Try again."); }
  // A forward that reached some chats and not others names the ones it missed.
  QString forwardPartly(int done, const QStringList& missed) const {
    return QStringLiteral("Forwarded to ") + QString::number(done) +
           (done == 1 ? QStringLiteral(" chat") : QStringLiteral(" chats")) + QStringLiteral(". Not forwarded to ") +
           missed.join(QStringLiteral(", ")) + QStringLiteral(".");
  }
  QString reactionFailed() const { return QStringLiteral("The reaction could not be saved."); }
  QString noConnection() const { return QStringLiteral("No connection. Try again when you are back online."); }

  // Reactions.
  QString yourReaction() const { return QStringLiteral("your reaction"); }
  QString reactionsIncludingYours(qint64 count) const {
    return QString::number(count) + QStringLiteral(" reactions, including yours");
  }
  QString reactionCount(qint64 count) const {
    return count == 1 ? QStringLiteral("1 reaction") : QString::number(count) + QStringLiteral(" reactions");
  }
  QString tapToRemove(bool twoPane) const {
    return twoPane ? QStringLiteral("Click to remove your reaction") : QStringLiteral("Tap to remove your reaction");
  }
  QString reactWith(const QString& emoji) const { return QStringLiteral("React with ") + emoji; }
  QString removeYourReaction(const QString& emoji) const { return QStringLiteral("Remove your reaction ") + emoji; }
  QString seeWhoReacted() const { return QStringLiteral("See who reacted"); }
  QString reactions() const { return QStringLiteral("Reactions"); }
  QString loading() const { return QStringLiteral("Loading"); }
  QString whoReactedFailed() const { return QStringLiteral("Who reacted did not load."); }
  QString tryAgain() const { return QStringLiteral("Try again"); }
  QString you() const { return QStringLiteral("You"); }
  QString unknown() const { return QStringLiteral("Unknown"); }
  QString close() const { return QStringLiteral("Close"); }

  // Pins.
  QString pinnedOne() const { return QStringLiteral("Pinned:"); }
  QString allPinned() const { return QStringLiteral("All pinned messages"); }
  QString pinnedMessages() const { return QStringLiteral("Pinned messages"); }
  QString noPinned() const { return QStringLiteral("No pinned messages."); }
  QString unpin() const { return QStringLiteral("Unpin"); }
  QString unpinAllMessages() const { return QStringLiteral("Unpin all messages"); }
  QString unpinAllTitle() const { return QStringLiteral("Unpin all messages?"); }
  QString unpinAllBody() const {
    return QStringLiteral("They stay in the chat. Nobody will see them pinned at the top any more.");
  }
  QString unpinAllConfirm() const { return QStringLiteral("Unpin all"); }
  QString pinnedByYou() const { return QStringLiteral("Pinned by you"); }
  QString back() const { return QStringLiteral("Back"); }

  // Forwarding.
  QString forwardTo() const { return QStringLiteral("Forward to"); }
  QString forwardSearch() const { return QStringLiteral("Search people and groups"); }
  QString forward() const { return QStringLiteral("Forward"); }

  // In-chat search.
  QString search() const { return QStringLiteral("Search"); }
  QString searchInChat() const { return QStringLiteral("Search in this chat"); }
  QString closeSearch() const { return QStringLiteral("Close search"); }
  QString typeToSearch() const { return QStringLiteral("Type to search this chat"); }
  QString searching() const { return QStringLiteral("Searching\u2026"); }
  QString searchFailed() const { return QStringLiteral("Messages could not be searched."); }
  QString noMatches() const { return QStringLiteral("No matches"); }
  QString previousMatch() const { return QStringLiteral("Previous match"); }
  QString nextMatch() const { return QStringLiteral("Next match"); }
};

}  // namespace talvio
