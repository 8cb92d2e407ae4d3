#pragma once

#include <QString>

namespace talvio {

// What the app writes holds one user's messages and keys: nobody else on the
// machine may read it.

// From now on, files and folders this process creates are its user's only
// (0600 and 0700 unless a mode says less).
void keepNewFilesPrivate();

// Creates `path` (and missing parents) and makes the folder itself 0700.
// Throws std::filesystem::filesystem_error when it cannot.
void makePrivateDirectory(const QString& path);

// What stands at `path`, its link not followed: nothing, a real folder of
// this user, or anything else (a link, a file, another user's folder).
enum class FolderOwner { none, thisUser, other };
FolderOwner folderOwner(const QString& path);

// Makes an existing file 0600; nothing when it is absent. Throws
// std::filesystem::filesystem_error when it cannot.
void makePrivateFile(const QString& path);

}  // namespace talvio
