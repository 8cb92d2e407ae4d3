#pragma once

// How long a message text is, and how to cut one without breaking what the
// reader sees as a single character.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace talvio {

// The most code points a message text, an edit or a media caption may hold.
inline constexpr int kMessageTextLimit = 4096;

// The number of Unicode code points: a surrogate pair counts once, and so does a
// lone surrogate.
int messageTextLength(QStringView text);

// The text split into visible characters: extended grapheme clusters, where a
// cluster ending in the Khmer sign coeng (U+17D2) is joined with the ones after
// it, so that a stacked consonant stays with its base. Concatenated, the pieces
// give the text back.
QStringList visibleCharacters(QStringView text);

// The text itself when messageTextLength(text) <= maximum; otherwise the longest
// run of whole visible characters from the start that fits in the maximum.
QString truncateToTextLength(const QString& text, int maximum);

}  // namespace talvio
