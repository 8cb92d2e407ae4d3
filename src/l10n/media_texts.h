#pragma once

#include <QString>

namespace talvio {

// The fixed English texts of attaching, uploading and saving media.
struct MediaTexts {
  static QString attachFailed() { return QStringLiteral("That could not be attached. Try again."); }
  static QString attachDenied() {
    return QStringLiteral("Talvio is not allowed to use the camera. You can allow it in Settings.");
  }
  static QString attachNoCamera() { return QStringLiteral("There is no camera on this device."); }
  static QString photo() { return QStringLiteral("Photo"); }
  static QString video() { return QStringLiteral("Video"); }
  static QString notAvailable() { return QStringLiteral("Not available"); }
  static QString saved() { return QStringLiteral("Saved."); }
  static QString saveFailed() { return QStringLiteral("It could not be saved. Try again."); }
  static QString downloadFailed() {
    return QStringLiteral("It could not be downloaded. Check your connection and try again.");
  }
  static QString sending() { return QStringLiteral("Sending…"); }
  static QString cancel() { return QStringLiteral("Cancel"); }
  static QString alreadySent() { return QStringLiteral("It has already been sent."); }
  static QString cancelFailed() { return QStringLiteral("The upload could not be cancelled. Try again."); }
  static QString sendingPhoto() { return QStringLiteral("Sending photo"); }
  static QString sendingVideo() { return QStringLiteral("Sending video"); }
  static QString sendingFile() { return QStringLiteral("Sending file"); }
};

}  // namespace talvio
