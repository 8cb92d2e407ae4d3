/*
 * Provides the wording for media from choosing it to viewing it: bubbles, viewers, the preview,
 * the attach menu, the camera and location. Most methods return constants; a few put a number or a
 * ready-made string into a sentence. The object has no state, so calls are independent and a
 * derived class can override any single text. Limits and key names are written into the strings,
 * which means they have to be kept in step by hand with the code that enforces or handles them.
 */
#pragma once

#include <QString>

namespace talvio {

// The fixed English texts of media on screen: bubbles, viewers, preview,
// attach menu, drop target and location.
class MediaScreenTexts {
 public:
  // Makes it valid to delete a derived set of texts through a MediaScreenTexts pointer.
  virtual ~MediaScreenTexts() = default;

  // Bubbles.
  virtual QString location() const { return QStringLiteral("Location"); }
  virtual QString openInMaps() const { return QStringLiteral("Open in Maps"); }
  virtual QString viewPhoto() const { return QStringLiteral("View photo"); }
  virtual QString playVideo() const { return QStringLiteral("Play video"); }
  virtual QString pauseVideo() const { return QStringLiteral("Pause video"); }
  virtual QString saveFile() const { return QStringLiteral("Save file"); }
  virtual QString cancel() const { return QStringLiteral("Cancel"); }
  virtual QString waiting() const { return QStringLiteral("Waiting"); }
  virtual QString notSent() const { return QStringLiteral("Not sent"); }
  virtual QString tryAgain() const { return QStringLiteral("Try again"); }
  virtual QString remove() const { return QStringLiteral("Remove"); }
  virtual QString noMapsApp() const { return QStringLiteral("No maps app could open this location."); }
  // Expects a position counted from 1: the number is shown as passed, so an index from 0 would
  // read "Photo 0 of 5".
  virtual QString tilePhoto(int number, int count) const {
    // Each arg() fills the lowest numbered marker left. For 2 and 5 the first call gives "Photo 2
    // of %2" and the second "Photo 2 of 5", so the order of the calls has to follow the order of
    // the markers.
    return QStringLiteral("Photo %1 of %2").arg(number).arg(count);
  }
  virtual QString tileVideo(int number, int count) const {
    // Numbered markers let an override place the count before the position without touching the
    // arg() calls.
    return QStringLiteral("Video %1 of %2").arg(number).arg(count);
  }

  // Viewers.
  virtual QString photoViewer() const { return QStringLiteral("Photo viewer"); }
  virtual QString videoViewer() const { return QStringLiteral("Video viewer"); }
  virtual QString albumViewer() const { return QStringLiteral("Album viewer"); }
  virtual QString reply() const { return QStringLiteral("Reply"); }
  virtual QString forward() const { return QStringLiteral("Forward"); }
  virtual QString save() const { return QStringLiteral("Save"); }
  virtual QString close() const { return QStringLiteral("Close"); }
  virtual QString previous() const { return QStringLiteral("Previous"); }
  virtual QString next() const { return QStringLiteral("Next"); }
  virtual QString moreOptions() const { return QStringLiteral("More options"); }
  virtual QString showInChat() const { return QStringLiteral("Show in chat"); }
  virtual QString copyCaption() const { return QStringLiteral("Copy caption"); }
  virtual QString back() const { return QStringLiteral("Back"); }
  virtual QString previousPhoto() const { return QStringLiteral("Previous photo"); }
  virtual QString nextPhoto() const { return QStringLiteral("Next photo"); }
  virtual QString you() const { return QStringLiteral("You"); }
  virtual QString cannotPlay() const { return QStringLiteral("This video cannot be played."); }
  virtual QString playbackPosition() const { return QStringLiteral("Playback position"); }
  // Describes keys that are handled elsewhere, so a changed shortcut has to be reflected here.
  virtual QString albumHint() const { return QStringLiteral("Left and right arrow keys to move · Esc to close"); }

  // Preview.
  virtual QString onePhoto() const { return QStringLiteral("1 photo"); }
  // Singular only: for any other count the caller needs a different text, as this one has its
  // number built in.
  virtual QString oneVideo() const { return QStringLiteral("1 video"); }
  virtual QString previewBeforeSending() const { return QStringLiteral("Preview before sending"); }
  virtual QString removeThisOne() const { return QStringLiteral("Remove this one"); }
  // `limit` is already formatted for the catalogue's locale.
  virtual QString captionLimitReached(const QString& limit) const {
    // Takes a string and not an int so that the grouping is already settled: "1,024" gives "Limit
    // of 1,024 characters reached". Passing an unformatted number would lose the separator.
    return QStringLiteral("Limit of ") + limit + QStringLiteral(" characters reached");
  }
  virtual QString captionLabel() const { return QStringLiteral("Caption (optional)"); }
  virtual QString captionHint() const { return QStringLiteral("Add a caption"); }
  virtual QString addMore() const { return QStringLiteral("Add more"); }
  virtual QString send() const { return QStringLiteral("Send"); }
  // The number is shown as it comes, so 3 gives "Remove photo 3". Count from 1, as for the tiles,
  // so that labels for the same item agree.
  virtual QString removePhoto(int number) const { return QStringLiteral("Remove photo %1").arg(number); }
  virtual QString removeVideo(int number) const { return QStringLiteral("Remove video %1").arg(number); }
  virtual QString photo() const { return QStringLiteral("Photo"); }
  virtual QString video() const { return QStringLiteral("Video"); }
  virtual QString splitNote() const { return QStringLiteral("Photos and videos go as separate messages."); }
  // The count of 10 and the sizes of 10 MB and 100 MB are plain words in this string, in
  // limitsOneMessage() and, for the sizes, in attachLimits(). A new limit means editing each of
  // them.
  virtual QString limitsMixed() const {
    return QStringLiteral("Up to 10 photos and videos; photos up to 10 MB and videos up to 100 MB each.");
  }
  // Repeats limitsMixed() in full after its first sentence instead of calling it, so overriding
  // one leaves the other as it was.
  virtual QString limitsOneMessage() const {
    return QStringLiteral(
        "Sent as one message. Up to 10 photos and videos; photos up to 10 MB and videos up to 100 MB each.");
  }
  virtual QString charactersLeft(int left) const {
    // Only exactly 1 takes the singular: 1 gives "1 character left", 0 gives "0 characters left"
    // and -3 gives "-3 characters left", so a caller that is over the limit should expect the
    // minus sign. %1 inserts the digits without grouping, so 1000 appears as "1000", unlike the
    // preformatted limit above.
    return left == 1 ? QStringLiteral("1 character left") : QStringLiteral("%1 characters left").arg(left);
  }

  // Attach menu and drop target.
  virtual QString attach() const { return QStringLiteral("Attach"); }
  virtual QString takePhotoOrVideo() const { return QStringLiteral("Take a photo or video"); }
  virtual QString choosePhotosAndVideos() const { return QStringLiteral("Choose photos and videos"); }
  // The file chooser's filter: `patterns` are the file name patterns it takes.
  virtual QString photosAndVideosFilter(const QString& patterns) const {
    // Qt's file dialogs read the patterns from inside the parentheses, separated by spaces: "*.jpg
    // *.png" gives "Photos and videos (*.jpg *.png)". An override may translate the words but has
    // to keep the parentheses around %1, or the filter no longer works.
    return QStringLiteral("Photos and videos (%1)").arg(patterns);
  }
  virtual QString photoOrVideo() const { return QStringLiteral("Photo or video"); }
  virtual QString file() const { return QStringLiteral("File"); }
  virtual QString photosAndVideos() const { return QStringLiteral("Photos and videos"); }
  virtual QString camera() const { return QStringLiteral("Camera"); }
  virtual QString gallery() const { return QStringLiteral("Gallery"); }
  virtual QString attachLimits() const {
    return QStringLiteral("Images can be up to 10 MB each, and videos and files up to 100 MB.");
  }
  // Gives a way forward, as the files inside can be dropped instead. The next text covers things
  // that are neither folders nor regular files, for which there is none.
  virtual QString droppedFolder() const { return QStringLiteral("Folders cannot be sent. Drop the files inside it."); }
  virtual QString droppedSpecial() const { return QStringLiteral("Only regular files can be sent."); }

  // Camera.
  virtual QString takeAPhoto() const { return QStringLiteral("Take a photo"); }
  virtual QString recordAVideo() const { return QStringLiteral("Record a video"); }
  virtual QString startingCamera() const { return QStringLiteral("Starting the camera…"); }
  virtual QString cameraPicture() const { return QStringLiteral("What the camera sees"); }
  virtual QString takePhoto() const { return QStringLiteral("Take photo"); }
  virtual QString startRecording() const { return QStringLiteral("Start recording"); }
  virtual QString stopRecording() const { return QStringLiteral("Stop recording"); }

  // Location.
  virtual QString sendLocationTitle() const { return QStringLiteral("Send location"); }
  virtual QString finding() const { return QStringLiteral("Finding your location…"); }
  virtual QString sendThisLocation() const { return QStringLiteral("Send this location"); }
  virtual QString currentLocation() const { return QStringLiteral("Your current location"); }
  virtual QString notFoundTitle() const { return QStringLiteral("Your location could not be found"); }
  // Belongs to a search that ran and found nothing. If location is switched off on the device,
  // offTitle() and offLine() are the fitting pair, with turnOn() as the action.
  virtual QString notFoundLine() const { return QStringLiteral("Check that location is on, then try again."); }
  virtual QString offTitle() const { return QStringLiteral("Location is off"); }
  virtual QString offLine() const { return QStringLiteral("Turn on location on this device to send where you are."); }
  virtual QString turnOn() const { return QStringLiteral("Turn on location"); }
  virtual QString cannotSeeTitle() const { return QStringLiteral("Talvio cannot see your location"); }
  // For a refusal that the app can no longer ask about, so it points to Settings and goes with
  // openSettings(). deniedLine() is for a refusal that can still be asked again and goes with
  // allowLocation(); mixing them up would offer a button that cannot help.
  virtual QString deniedForeverLine() const {
    return QStringLiteral("Location is turned off for Talvio. You can turn it on in Settings.");
  }
  virtual QString deniedLine() const { return QStringLiteral("Allow location for Talvio to send where you are."); }
  virtual QString openSettings() const { return QStringLiteral("Open Settings"); }
  virtual QString allowLocation() const { return QStringLiteral("Allow location"); }
  // A promise to the user about behaviour: it holds only as long as sending a location passes on a
  // single position and no later updates.
  virtual QString oneFixedPin() const {
    return QStringLiteral("Sends one fixed pin. Talvio does not follow your location after you send it.");
  }
};

}  // namespace talvio
