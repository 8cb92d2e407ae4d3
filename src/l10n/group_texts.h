/*
 * Keeps the group wording in two independent classes, one for the group screens and commands and
 * one for the forms that create, edit or extend a group. Both consist of inline virtual methods
 * without parameters that return constants, so there is no state and no call order. A derived
 * class can override single strings. The two classes do not share texts: the missing connection
 * message, for instance, is written in each and has to be changed in both.
 */
#pragma once

#include <QString>

namespace talvio {

// The fixed English texts of the group screens, forms and commands.
class GroupTexts {
 public:
  // Needed because the class is meant to be derived from: destroying a derived object through a
  // GroupTexts pointer is only defined with a virtual destructor.
  virtual ~GroupTexts() = default;

  virtual QString you() const { return QStringLiteral("You"); }
  virtual QString owner() const { return QStringLiteral("Owner"); }
  virtual QString admin() const { return QStringLiteral("Admin"); }
  virtual QString back() const { return QStringLiteral("Back"); }
  virtual QString next() const { return QStringLiteral("Next"); }
  virtual QString cancel() const { return QStringLiteral("Cancel"); }
  virtual QString search() const { return QStringLiteral("Search"); }
  virtual QString tryAgain() const { return QStringLiteral("Try again"); }
  virtual QString loading() const { return QStringLiteral("Loading"); }
  virtual QString loadingMore() const { return QStringLiteral("Loading more"); }

  // Group info.
  virtual QString groupInfo() const { return QStringLiteral("Group info"); }
  // Names the group in full instead of a bare "Close", so the label still makes sense when it is
  // read without its surroundings.
  virtual QString closeGroupInfo() const { return QStringLiteral("Close group info"); }
  virtual QString editGroup() const { return QStringLiteral("Edit group"); }
  virtual QString members() const { return QStringLiteral("Members"); }
  virtual QString membersNotLoaded() const { return QStringLiteral("Members did not load."); }
  virtual QString mute() const { return QStringLiteral("Mute"); }
  virtual QString unmute() const { return QStringLiteral("Unmute"); }
  virtual QString add() const { return QStringLiteral("Add"); }
  virtual QString leave() const { return QStringLiteral("Leave"); }
  // Same words as leaveGroupConfirm() further down, but a separate method, so an override can word
  // the command and its confirmation differently. Overriding one does not change the other.
  virtual QString leaveGroup() const { return QStringLiteral("Leave group"); }
  virtual QString notAvailableTitle() const { return QStringLiteral("This group is not available"); }
  // Joins two causes in one sentence, so the caller need not know whether the user left the
  // membership or the group itself was deleted.
  virtual QString notAvailableBody() const {
    return QStringLiteral("You are no longer a member of this group, or it was deleted.");
  }

  // Shared items.
  virtual QString sharedMediaHeading() const { return QStringLiteral("Shared media"); }
  // Headings and tabs have separate texts for the same kind of item: here "Shared files" against
  // "Files" for the tab, and for voice "Voice messages" against "Voice". The tab forms are the
  // shorter ones, so using a heading in a tab takes more room.
  virtual QString sharedFilesHeading() const { return QStringLiteral("Shared files"); }
  virtual QString sharedVoiceHeading() const { return QStringLiteral("Voice messages"); }
  virtual QString sharedMediaTab() const { return QStringLiteral("Media"); }
  virtual QString sharedFilesTab() const { return QStringLiteral("Files"); }
  virtual QString sharedVoiceTab() const { return QStringLiteral("Voice"); }
  virtual QString sharedMediaEmpty() const { return QStringLiteral("No photos or videos yet."); }
  // An empty result and a failed load are different texts. This one claims there are no files, so
  // it is only true after a load has succeeded; a failure belongs to sharedNotLoaded().
  virtual QString sharedFilesEmpty() const { return QStringLiteral("No files yet."); }
  virtual QString sharedVoiceEmpty() const { return QStringLiteral("No voice messages yet."); }
  // Says "items" so that one text fits media, files and voice alike.
  virtual QString sharedNotLoaded() const { return QStringLiteral("These items did not load."); }
  virtual QString viewAll() const { return QStringLiteral("View all"); }

  // Members and adding them.
  virtual QString searchMembers() const { return QStringLiteral("Search members"); }
  virtual QString addMembers() const { return QStringLiteral("Add members"); }
  virtual QString addToGroup() const { return QStringLiteral("Add to group"); }

  // Commands.
  virtual QString leaveGroupBodyDefault() const {
    // "Its messages" points back to a group that this text does not name, so the words shown with
    // it have to make clear which group is meant.
    return QStringLiteral("You will stop receiving its messages. An admin can add you back later.");
  }
  virtual QString leaveGroupConfirm() const { return QStringLiteral("Leave group"); }
  virtual QString leaveGroupFailed() const { return QStringLiteral("You could not leave the group. Try again."); }
  virtual QString noConnection() const { return QStringLiteral("No connection. Try again when you are back online."); }
  // States a rule of permission, so trying again does not help. The next text is for a failure
  // without a known cause and does ask for another try.
  virtual QString onlyLeaders() const { return QStringLiteral("Only the owner and admins can do that."); }
  virtual QString didNotWork() const { return QStringLiteral("That did not work. Try again."); }
  virtual QString changeNotSaved() const { return QStringLiteral("The change could not be saved. Try again."); }
  virtual QString memberRemoveBody() const {
    // Mirrors the body for leaving, with "they" and "them" in place of "you". Keep the two in step
    // when the promise about being added back changes.
    return QStringLiteral("They will stop receiving its messages. An admin can add them back later.");
  }
  // The confirming button repeats the wording of memberRemove() in the member's menu, so the user
  // sees the same words twice. The strings are separate, so reword both.
  virtual QString memberRemoveConfirm() const { return QStringLiteral("Remove from group"); }

  // A member's menu.
  virtual QString memberViewProfile() const { return QStringLiteral("View profile"); }
  virtual QString memberSendMessage() const { return QStringLiteral("Send message"); }
  virtual QString memberMakeAdmin() const { return QStringLiteral("Make group admin"); }
  virtual QString memberRemoveAdmin() const { return QStringLiteral("Remove as admin"); }
  virtual QString memberRemove() const { return QStringLiteral("Remove from group"); }
};

// The fixed English texts of the new group, edit group and add members forms.
class GroupFormTexts {
 public:
  // GroupFormTexts does not derive from GroupTexts, so it needs a virtual destructor of its own
  // for deletion through a base pointer.
  virtual ~GroupFormTexts() = default;

  virtual QString newGroup() const { return QStringLiteral("New group"); }
  virtual QString addPeople() const { return QStringLiteral("Add people to the group"); }
  virtual QString groupName() const { return QStringLiteral("Group name"); }
  virtual QString createGroup() const { return QStringLiteral("Create group"); }
  virtual QString saveChanges() const { return QStringLiteral("Save changes"); }
  virtual QString onlyAdminsPin() const { return QStringLiteral("Only admins can pin messages"); }
  // Explains what the switch means while it is off, and is wrong once the switch is on. The text
  // for adding members follows the same pattern.
  virtual QString onlyAdminsPinOff() const { return QStringLiteral("Off: any member can pin."); }
  virtual QString onlyAdminsAdd() const { return QStringLiteral("Only admins can add members"); }
  virtual QString onlyAdminsAddOff() const { return QStringLiteral("Off: any member can add people."); }
  virtual QString cannotEdit() const { return QStringLiteral("You cannot edit this group"); }
  virtual QString enterName() const { return QStringLiteral("Enter a name for the group."); }
  // The 64 is typed into the sentence and not taken from a constant, so a different name limit in
  // the form needs an edit here. "At most" means a name of exactly 64 characters is still
  // accepted.
  virtual QString tooLong() const { return QStringLiteral("Use at most 64 characters."); }
  // Tells the user to go back first, which fits a form where people are chosen on an earlier step.
  // addUnreachable() drops that part, as the choice is still in front of the user there.
  virtual QString newGroupUnreachable() const {
    return QStringLiteral("Someone you chose can no longer use Talvio. Go back, remove them and try again.");
  }
  virtual QString cannotConnect() const {
    return QStringLiteral("Talvio cannot connect. Check your internet connection and try again.");
  }
  virtual QString notCreated() const { return QStringLiteral("The group could not be created. Try again."); }
  // The refusal for adding members. editOnlyLeaders() is the one for editing, and
  // GroupTexts::onlyLeaders() the general form; a change in who holds these rights touches all
  // three.
  virtual QString addAdminsOnly() const {
    return QStringLiteral("Only the owner and admins can add members to this group.");
  }
  virtual QString noLongerMember() const { return QStringLiteral("You are no longer a member of this group."); }
  virtual QString addUnreachable() const {
    return QStringLiteral("Someone you chose can no longer use Talvio. Remove them and try again.");
  }
  virtual QString notAdded() const { return QStringLiteral("The people could not be added. Try again."); }
  virtual QString noConnection() const { return QStringLiteral("No connection. Try again when you are back online."); }
  virtual QString editOnlyLeaders() const { return QStringLiteral("Only the owner and admins can edit the group."); }
  virtual QString notSaved() const { return QStringLiteral("The group could not be saved. Try again."); }
  // Warns that the list is incomplete and does not block anything: without the member list, a
  // person already in the group looks like anyone else and can be chosen.
  virtual QString membersNotMarked() const {
    return QStringLiteral("Members did not load, so people already in the group are not marked.");
  }
};

}  // namespace talvio
