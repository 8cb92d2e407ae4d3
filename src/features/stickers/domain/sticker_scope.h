#pragma once

#include <QString>

#include <optional>

namespace talvio {

// What a "stickers.changed" event says changed: the sets available to the user
// (or their choice of them), their recent stickers, or their favorites.
enum class StickerScope { sets, recent, favorites };

QString nameOf(StickerScope scope);
// "StickerScope.recent"
QString toString(StickerScope scope);
// Read case-insensitively; "favourites" also gives favorites.
std::optional<StickerScope> stickerScopeFromWord(const QString& word);

}  // namespace talvio
