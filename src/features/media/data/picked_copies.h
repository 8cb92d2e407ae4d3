#pragma once

#include <QString>

namespace talvio {

// Copies of picked files that had no path of their own live under
// "talvio-picked" in the temporary directory, in folders of this user only
// (0700). The sender deletes a copy once it is staged; sign-out and start-up
// wipe whatever is left.

// The root folder ("…/talvio-picked"); `temporaryDirectory` empty means the
// platform's.
QString pickedCopiesRoot(const QString& temporaryDirectory = {});

// A new private folder for one pick, named by the current time in
// microseconds, with the root made private first. A root that is not a folder
// of this user (a link, another user's) is refused. Throws
// std::runtime_error when the folder cannot be made.
QString makePickedCopyFolder(const QString& temporaryDirectory = {});

// Whether `path` is a file inside the root.
bool isPickedCopy(const QString& path, const QString& temporaryDirectory = {});

// Deletes a picked copy and its folder once that is empty; nothing for a path
// outside the root.
void deletePickedCopy(const QString& path, const QString& temporaryDirectory = {});

// Deletes every picked copy.
void wipePickedCopies(const QString& temporaryDirectory = {});

}  // namespace talvio
