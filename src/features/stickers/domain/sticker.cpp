/*
 * Turns stickers, packs and image failures into readable text, and stickers and packs into JSON
 * too. A pack builds both forms from its stickers' own toString and toJson, keeping list order.
 */
#include "features/stickers/domain/sticker.h"

#include "core/utils/json/json_writer.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace talvio {

namespace {

QString optionalStickerText(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }

}  // namespace

QString Sticker::toString() const {
  // All four values go into one arg call, which substitutes in a single pass, so a "%1" inside a
  // value stays as it is. Chained arg calls would replace it.
  return QStringLiteral("Sticker(id: %1, packId: %2, imageUrl: %3, altText: %4)")
      .arg(id, packId, imageUrl, optionalStickerText(altText));
}

Json Sticker::toJson() const {
  Json json{{"id", id.toStdString()}, {"packId", packId.toStdString()}, {"imageUrl", imageUrl.toStdString()}};
  json_writer::putIfSet(json, "altText", altText);
  return json;
}

QString StickerPack::toString() const {
  QStringList items;
  for (const Sticker& sticker : stickers) items.append(sticker.toString());
  return QStringLiteral("StickerPack(id: %1, name: %2, stickers: [%3], isEnabledForMe: %4)")
      .arg(id, name, items.join(QStringLiteral(", ")),
           isEnabledForMe ? QStringLiteral("true") : QStringLiteral("false"));
}

Json StickerPack::toJson() const {
  Json list = Json::array();
  for (const Sticker& sticker : stickers) list.push_back(sticker.toJson());
  return Json{{"id", id.toStdString()},
              {"name", name.toStdString()},
              {"stickers", std::move(list)},
              {"isEnabledForMe", isEnabledForMe}};
}

QString StickerImageUnavailable::toString() const {
  const QString code = failure.toString();
  // "AppFailure.network()" names the kind as "network".
  QString kind = code.section(QLatin1Char('.'), 1);
  // The section after the first dot is "network()", and cutting at "(" leaves "network". Without a
  // "(", indexOf gives -1 and left(-1) keeps the whole string.
  kind = kind.left(kind.indexOf(QLatin1Char('(')));
  return QStringLiteral("StickerImageUnavailable(%1)").arg(kind);
}

}  // namespace talvio
