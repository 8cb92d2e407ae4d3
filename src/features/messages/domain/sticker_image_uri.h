#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace talvio::StickerImageUri {

// "talvio-sticker://sticker/<pack id>/<sticker id>", each id URI-encoded.
QString of(const QString& packId, const QString& stickerId);
// The pack and sticker ids of such a URI; none for anything else.
std::optional<std::pair<QString, QString>> parse(const QString& text);

}  // namespace talvio::StickerImageUri
