/*
 * Supplies the wording for attaching media, following an upload and saving the result, as virtual
 * methods that return constant strings. The object holds no state, so the calls need no order and
 * one instance can serve many callers. A subclass can replace single texts and inherit the rest.
 */
#pragma once

#include <QString>

namespace talvio {

// The fixed English texts of attaching, uploading and saving media.
class MediaTexts {
 public:
  virtual ~MediaTexts() = default;

  virtual QString attachFailed() const { return QStringLiteral("That could not be attached. Try again."); }
  // Unlike attachFailed(), this does not suggest another try: a refused permission stays refused
  // until it is changed in Settings.
  virtual QString attachDenied() const {
    return QStringLiteral("Talvio is not allowed to use the camera. You can allow it in Settings.");
  }
  virtual QString attachNoCamera() const { return QStringLiteral("There is no camera on this device."); }
  virtual QString photo() const { return QStringLiteral("Photo"); }
  virtual QString video() const { return QStringLiteral("Video"); }
  virtual QString notAvailable() const { return QStringLiteral("Not available"); }
  virtual QString saved() const { return QStringLiteral("Saved."); }
  virtual QString saveFailed() const { return QStringLiteral("It could not be saved. Try again."); }
  virtual QString downloadFailed() const {
    return QStringLiteral("It could not be downloaded. Check your connection and try again.");
  }
  // The ellipsis is a literal non-ASCII character, so the compiler has to read this source as
  // UTF-8.
  virtual QString sending() const { return QStringLiteral("Sending…"); }
  virtual QString cancel() const { return QStringLiteral("Cancel"); }
  // Answers a cancel that came too late; cancelFailed() is for one that can be repeated.
  virtual QString alreadySent() const { return QStringLiteral("It has already been sent."); }
  virtual QString cancelFailed() const { return QStringLiteral("The upload could not be cancelled. Try again."); }
  virtual QString sendingPhoto() const { return QStringLiteral("Sending photo"); }
  virtual QString sendingVideo() const { return QStringLiteral("Sending video"); }
  virtual QString sendingFile() const { return QStringLiteral("Sending file"); }
};

}  // namespace talvio
