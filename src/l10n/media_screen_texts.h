#pragma once

#include <QString>

namespace talvio {

// The fixed English texts of media on screen: bubbles, viewers, preview,
// attach menu, drop target and location.
struct MediaScreenTexts {
  // Bubbles.
  static QString location() { return QStringLiteral("Location"); }
  static QString openInMaps() { return QStringLiteral("Open in Maps"); }
  static QString viewPhoto() { return QStringLiteral("View photo"); }
  static QString playVideo() { return QStringLiteral("Play video"); }
  static QString pauseVideo() { return QStringLiteral("Pause video"); }
  static QString saveFile() { return QStringLiteral("Save file"); }
  static QString cancel() { return QStringLiteral("Cancel"); }
  static QString waiting() { return QStringLiteral("Waiting"); }
  static QString notSent() { return QStringLiteral("Not sent"); }
  static QString tryAgain() { return QStringLiteral("Try again"); }
  static QString remove() { return QStringLiteral("Remove"); }
  static QString noMapsApp() { return QStringLiteral("No maps app could open this location."); }
  static QString tilePhoto(int number, int count) {
    return QStringLiteral("Photo %1 of %2").arg(number).arg(count);
  }
  static QString tileVideo(int number, int count) {
    return QStringLiteral("Video %1 of %2").arg(number).arg(count);
  }

  // Viewers.
  static QString photoViewer() { return QStringLiteral("Photo viewer"); }
  static QString videoViewer() { return QStringLiteral("Video viewer"); }
  static QString albumViewer() { return QStringLiteral("Album viewer"); }
  static QString reply() { return QStringLiteral("Reply"); }
  static QString forward() { return QStringLiteral("Forward"); }
  static QString save() { return QStringLiteral("Save"); }
  static QString close() { return QStringLiteral("Close"); }
  static QString previous() { return QStringLiteral("Previous"); }
  static QString next() { return QStringLiteral("Next"); }
  static QString moreOptions() { return QStringLiteral("More options"); }
  static QString showInChat() { return QStringLiteral("Show in chat"); }
  static QString copyCaption() { return QStringLiteral("Copy caption"); }
  static QString back() { return QStringLiteral("Back"); }
  static QString previousPhoto() { return QStringLiteral("Previous photo"); }
  static QString nextPhoto() { return QStringLiteral("Next photo"); }
  static QString you() { return QStringLiteral("You"); }
  static QString cannotPlay() { return QStringLiteral("This video cannot be played."); }
  static QString playbackPosition() { return QStringLiteral("Playback position"); }
  static QString albumHint() { return QStringLiteral("Left and right arrow keys to move · Esc to close"); }

  // Preview.
  static QString captionLabel() { return QStringLiteral("Caption (optional)"); }
  static QString captionHint() { return QStringLiteral("Add a caption"); }
  static QString addMore() { return QStringLiteral("Add more"); }
  static QString send() { return QStringLiteral("Send"); }
  static QString removePhoto(int number) { return QStringLiteral("Remove photo %1").arg(number); }
  static QString removeVideo(int number) { return QStringLiteral("Remove video %1").arg(number); }
  static QString photo() { return QStringLiteral("Photo"); }
  static QString video() { return QStringLiteral("Video"); }
  static QString splitNote() { return QStringLiteral("Photos and videos go as separate messages."); }
  static QString limitsMixed() {
    return QStringLiteral("Up to 10 photos and videos; photos up to 10 MB and videos up to 100 MB each.");
  }
  static QString limitsOneMessage() {
    return QStringLiteral(
        "Sent as one message. Up to 10 photos and videos; photos up to 10 MB and videos up to 100 MB each.");
  }
  static QString charactersLeft(int left) {
    return left == 1 ? QStringLiteral("1 character left") : QStringLiteral("%1 characters left").arg(left);
  }

  // Attach menu and drop target.
  static QString attach() { return QStringLiteral("Attach"); }
  static QString photoOrVideo() { return QStringLiteral("Photo or video"); }
  static QString file() { return QStringLiteral("File"); }
  static QString photosAndVideos() { return QStringLiteral("Photos and videos"); }
  static QString camera() { return QStringLiteral("Camera"); }
  static QString gallery() { return QStringLiteral("Gallery"); }
  static QString attachLimits() {
    return QStringLiteral("Images can be up to 10 MB each, and videos and files up to 100 MB.");
  }
  static QString droppedFolder() { return QStringLiteral("Folders cannot be sent. Drop the files inside it."); }
  static QString droppedSpecial() { return QStringLiteral("Only regular files can be sent."); }

  // Camera.
  static QString takeAPhoto() { return QStringLiteral("Take a photo"); }
  static QString recordAVideo() { return QStringLiteral("Record a video"); }
  static QString startingCamera() { return QStringLiteral("Starting the camera…"); }
  static QString cameraPicture() { return QStringLiteral("What the camera sees"); }
  static QString takePhoto() { return QStringLiteral("Take photo"); }
  static QString startRecording() { return QStringLiteral("Start recording"); }
  static QString stopRecording() { return QStringLiteral("Stop recording"); }

  // Location.
  static QString sendLocationTitle() { return QStringLiteral("Send location"); }
  static QString finding() { return QStringLiteral("Finding your location…"); }
  static QString sendThisLocation() { return QStringLiteral("Send this location"); }
  static QString currentLocation() { return QStringLiteral("Your current location"); }
  static QString notFoundTitle() { return QStringLiteral("Your location could not be found"); }
  static QString notFoundLine() { return QStringLiteral("Check that location is on, then try again."); }
  static QString offTitle() { return QStringLiteral("Location is off"); }
  static QString offLine() { return QStringLiteral("Turn on location on this device to send where you are."); }
  static QString turnOn() { return QStringLiteral("Turn on location"); }
  static QString cannotSeeTitle() { return QStringLiteral("Talvio cannot see your location"); }
  static QString deniedForeverLine() {
    return QStringLiteral("Location is turned off for Talvio. You can turn it on in Settings.");
  }
  static QString deniedLine() { return QStringLiteral("Allow location for Talvio to send where you are."); }
  static QString openSettings() { return QStringLiteral("Open Settings"); }
  static QString allowLocation() { return QStringLiteral("Allow location"); }
  static QString oneFixedPin() {
    return QStringLiteral("Sends one fixed pin. Talvio does not follow your location after you send it.");
  }
};

}  // namespace talvio
