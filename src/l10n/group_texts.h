#pragma once

#include <QString>

namespace talvio {

// The fixed English texts of the group screens, forms and commands.
namespace groupTexts {
inline const QString you = QStringLiteral("You");
inline const QString owner = QStringLiteral("Owner");
inline const QString admin = QStringLiteral("Admin");
inline const QString back = QStringLiteral("Back");
inline const QString next = QStringLiteral("Next");
inline const QString cancel = QStringLiteral("Cancel");
inline const QString search = QStringLiteral("Search");
inline const QString tryAgain = QStringLiteral("Try again");
inline const QString loading = QStringLiteral("Loading");
inline const QString loadingMore = QStringLiteral("Loading more");

// Group info.
inline const QString groupInfo = QStringLiteral("Group info");
inline const QString closeGroupInfo = QStringLiteral("Close group info");
inline const QString editGroup = QStringLiteral("Edit group");
inline const QString members = QStringLiteral("Members");
inline const QString membersNotLoaded = QStringLiteral("Members did not load.");
inline const QString mute = QStringLiteral("Mute");
inline const QString unmute = QStringLiteral("Unmute");
inline const QString add = QStringLiteral("Add");
inline const QString leave = QStringLiteral("Leave");
inline const QString leaveGroup = QStringLiteral("Leave group");
inline const QString notAvailableTitle = QStringLiteral("This group is not available");
inline const QString notAvailableBody = QStringLiteral("You are no longer a member of this group, or it was deleted.");

// Shared items.
inline const QString sharedMediaHeading = QStringLiteral("Shared media");
inline const QString sharedFilesHeading = QStringLiteral("Shared files");
inline const QString sharedVoiceHeading = QStringLiteral("Voice messages");
inline const QString sharedMediaTab = QStringLiteral("Media");
inline const QString sharedFilesTab = QStringLiteral("Files");
inline const QString sharedVoiceTab = QStringLiteral("Voice");
inline const QString sharedMediaEmpty = QStringLiteral("No photos or videos yet.");
inline const QString sharedFilesEmpty = QStringLiteral("No files yet.");
inline const QString sharedVoiceEmpty = QStringLiteral("No voice messages yet.");
inline const QString sharedNotLoaded = QStringLiteral("These items did not load.");
inline const QString viewAll = QStringLiteral("View all");

// Members and adding them.
inline const QString searchMembers = QStringLiteral("Search members");
inline const QString addMembers = QStringLiteral("Add members");
inline const QString addToGroup = QStringLiteral("Add to group");

// Commands.
inline const QString leaveGroupBodyDefault =
    QStringLiteral("You will stop receiving its messages. An admin can add you back later.");
inline const QString leaveGroupConfirm = QStringLiteral("Leave group");
inline const QString leaveGroupFailed = QStringLiteral("You could not leave the group. Try again.");
inline const QString noConnection = QStringLiteral("No connection. Try again when you are back online.");
inline const QString onlyLeaders = QStringLiteral("Only the owner and admins can do that.");
inline const QString didNotWork = QStringLiteral("That did not work. Try again.");
inline const QString changeNotSaved = QStringLiteral("The change could not be saved. Try again.");
inline const QString memberRemoveBody =
    QStringLiteral("They will stop receiving its messages. An admin can add them back later.");
inline const QString memberRemoveConfirm = QStringLiteral("Remove from group");

// A member's menu.
inline const QString memberViewProfile = QStringLiteral("View profile");
inline const QString memberSendMessage = QStringLiteral("Send message");
inline const QString memberMakeAdmin = QStringLiteral("Make group admin");
inline const QString memberRemoveAdmin = QStringLiteral("Remove as admin");
inline const QString memberRemove = QStringLiteral("Remove from group");
}  // namespace groupTexts

// The fixed English texts of the new group, edit group and add members forms.
namespace groupFormTexts {
inline const QString newGroup = QStringLiteral("New group");
inline const QString addPeople = QStringLiteral("Add people to the group");
inline const QString groupName = QStringLiteral("Group name");
inline const QString createGroup = QStringLiteral("Create group");
inline const QString saveChanges = QStringLiteral("Save changes");
inline const QString onlyAdminsPin = QStringLiteral("Only admins can pin messages");
inline const QString onlyAdminsPinOff = QStringLiteral("Off: any member can pin.");
inline const QString onlyAdminsAdd = QStringLiteral("Only admins can add members");
inline const QString onlyAdminsAddOff = QStringLiteral("Off: any member can add people.");
inline const QString cannotEdit = QStringLiteral("You cannot edit this group");
inline const QString enterName = QStringLiteral("Enter a name for the group.");
inline const QString tooLong = QStringLiteral("Use at most 64 characters.");
inline const QString newGroupUnreachable =
    QStringLiteral("Someone you chose can no longer use Talvio. Go back, remove them and try again.");
inline const QString cannotConnect =
    QStringLiteral("Talvio cannot connect. Check your internet connection and try again.");
inline const QString notCreated = QStringLiteral("The group could not be created. Try again.");
inline const QString addAdminsOnly = QStringLiteral("Only the owner and admins can add members to this group.");
inline const QString noLongerMember = QStringLiteral("You are no longer a member of this group.");
inline const QString addUnreachable =
    QStringLiteral("Someone you chose can no longer use Talvio. Remove them and try again.");
inline const QString notAdded = QStringLiteral("The people could not be added. Try again.");
inline const QString noConnection = QStringLiteral("No connection. Try again when you are back online.");
inline const QString editOnlyLeaders = QStringLiteral("Only the owner and admins can edit the group.");
inline const QString notSaved = QStringLiteral("The group could not be saved. Try again.");
inline const QString membersNotMarked =
    QStringLiteral("Members did not load, so people already in the group are not marked.");
}  // namespace groupFormTexts

}  // namespace talvio
