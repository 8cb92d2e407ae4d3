#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_tap_target.h"
#include "features/stickers/domain/sticker.h"

#include <QImage>

#include <functional>

namespace talvio {

class StickerTexts;

// An s × s sunken box with a sticker icon, and "Sticker" under it from 80 px.
void paintStickerPlaceholder(QPainter& painter, const QRectF& box, const TalvioColors& colors,
                             const StickerTexts& words);

class StickerPlaceholder final : public KitWidget {
  Q_OBJECT
 public:
  explicit StickerPlaceholder(int size, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int size_;
};

// One sticker image by its URI, decoded at its shown size; the placeholder
// while loading and when the image cannot be had or decoded. Hidden from
// assistive technology: what holds it carries the label.
class StickerImage final : public KitWidget {
  Q_OBJECT
 public:
  StickerImage(ProviderContainer& container, QString uri, int size, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {size_, size_}; }
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool hasImage() const { return !image_.isNull(); }
  void setSide(int size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void show(const QByteArray* bytes);

  ProviderContainer& container_;
  QString uri_;
  int size_;
  QByteArray bytes_;
  QImage image_;
  Lifetime lifetime_;
};

// A sticker at a size; with a tap callback a button "Send sticker: <label>",
// else an image labelled with the sticker's emoji. Key "stickers.sticker.<id>".
class StickerButton final : public TlTapTarget {
  Q_OBJECT
 public:
  StickerButton(ProviderContainer& container, Sticker sticker, int size, std::function<void()> onTap = {},
                QWidget* parent = nullptr);
  QSize sizeHint() const override { return {size_, size_}; }
  QSize minimumSizeHint() const override { return sizeHint(); }
  const Sticker& sticker() const { return sticker_; }
  QAccessible::Role accessibleRole() const override;
  QString accessibleLabel() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Sticker sticker_;
  int size_;
  StickerImage* image_;
};

}  // namespace talvio
