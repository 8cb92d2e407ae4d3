#pragma once

#include "core/di/provider_container.h"
#include "core/widgets/tl_tap_target.h"
#include "features/messages/domain/message.h"

#include <QPointer>

namespace talvio {

class MediaImage;

// A thumbnail of a shared photo or video that fills whatever size it is
// given, cropped: until the picture is in, the kind's icon over "Photo",
// "Video" or "Video · 1:15"; a video also shows a play mark and its length.
// A tap runs `onTap`. One button for assistive technology, labelled with the
// kind and the day it was shared.
class SharedMediaTile final : public TlTapTarget {
  Q_OBJECT
 public:
  SharedMediaTile(ProviderContainer& container, const Message& message, std::function<void()> onTap,
                  QWidget* parent = nullptr);
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override;
  // "Photo", "Video" or "Video · 1:15".
  const QString& label() const { return label_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ProviderContainer& container_;
  std::optional<Attachment> attachment_;
  bool video_ = false;
  QString label_;
  QString day_;
  QPointer<MediaImage> image_;
  QWidget* mark_ = nullptr;
};

}  // namespace talvio
