#pragma once

#include <QString>

namespace talvio {

// A file name as it may be shown: control characters (a line break, a tab)
// and the invisible characters that reorder text (bidi overrides, embeddings,
// isolates and marks) each become U+FFFD, so the name reads as it really is
// and keeps its length (highlight ranges over it stay right).
QString shownFileName(const QString& name);

// The name a save dialog proposes for a file from someone else: the last part
// of the name only, without control, reordering or path separator characters,
// leading dots or surrounding blanks, and short enough for the file system
// (the extension kept); "file" when nothing is left.
QString safeSaveName(const QString& name);

}  // namespace talvio
