#pragma once

#include "core/domain/app_failure.h"
#include "core/utils/json/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace talvio {

struct Sticker {
  QString id;
  QString packId;
  // The sticker image URI ("talvio-sticker://sticker/<pack>/<id>"), never a signed address.
  QString imageUrl;
  // The emoji it stands for; its accessible label.
  std::optional<QString> altText;

  bool operator==(const Sticker&) const = default;
  QString toString() const;
  Json toJson() const;
};

struct StickerPack {
  QString id;
  QString name;
  QList<Sticker> stickers;
  // In the user's own selection, so shown in their panel.
  bool isEnabledForMe = false;

  bool operator==(const StickerPack&) const = default;
  QString toString() const;
  Json toJson() const;
};

// Why a sticker image could not be had.
struct StickerImageUnavailable {
  AppFailure failure;

  bool operator==(const StickerImageUnavailable&) const = default;
  QString toString() const;
};

}  // namespace talvio
