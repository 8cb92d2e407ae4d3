/*
 * Checks how a scope is read from a word: letter case does not matter, both spellings of
 * favourites give the same scope, and an unknown word gives no value instead of a default scope.
 */
#include "features/stickers/domain/sticker_scope.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

TEST(StickerScopeTest, WordsAreReadWithoutRegardToCase) {
  EXPECT_EQ(stickerScopeFromWord(QStringLiteral("FAVOURITES")), StickerScope::favorites);
  EXPECT_EQ(stickerScopeFromWord(QStringLiteral("favorites")), StickerScope::favorites);
  EXPECT_EQ(stickerScopeFromWord(QStringLiteral("Sets")), StickerScope::sets);
  EXPECT_EQ(stickerScopeFromWord(QStringLiteral("recent")), StickerScope::recent);
  EXPECT_EQ(stickerScopeFromWord(QStringLiteral("stickers")), std::nullopt);
  EXPECT_EQ(toString(StickerScope::recent), QStringLiteral("StickerScope.recent"));
}

}  // namespace
}  // namespace talvio
