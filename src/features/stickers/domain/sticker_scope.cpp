/*
 * Maps sticker scopes to their words and back through one name table.
 */
#include "features/stickers/domain/sticker_scope.h"

#include "core/utils/enum_names.h"

namespace talvio {

namespace {
// Keep these in the enumerators' order: sets, recent, favorites.
constexpr std::array<const char*, 3> kStickerScopeNames{"sets", "recent", "favorites"};
}

QString nameOf(StickerScope scope) { return enumName(kStickerScopeNames, scope); }
QString toString(StickerScope scope) { return QStringLiteral("StickerScope.") + nameOf(scope); }

std::optional<StickerScope> stickerScopeFromWord(const QString& word) {
  const QString lower = word.toLower();
  // The table holds just "favorites", so the other spelling is matched before the lookup.
  if (lower == QLatin1String("favourites")) return StickerScope::favorites;
  return enumFromName<StickerScope>(kStickerScopeNames, lower);
}

}  // namespace talvio
