#include "features/media/presentation/shared_media_tile.h"

#include "core/theme/talvio_icons.h"
#include "features/media/presentation/media_image.h"
#include "l10n/media_screen_texts.h"

#include <QPainter>

namespace talvio {

namespace {

class SharedMediaPlayMark final : public QWidget {
 public:
  explicit SharedMediaPlayMark(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0x99000000));
    painter.drawEllipse(disc);
    TalvioIcons::paint(painter, disc, tlIcon("player-play"), Qt::white, 14);
  }
};

}  // namespace

SharedMediaTile::SharedMediaTile(ProviderContainer& container, const Message& message, int side,
                                 std::function<void()> onTap, QWidget* parent)
    : TlTapTarget(parent, FocusRingOptions{6, false, 2, true}) {
  setFixedSize(side, side);
  const QList<Attachment> attachments = message.content.attachments();
  if (!attachments.isEmpty()) {
    const Attachment& attachment = attachments.front();
    video_ = attachment.isVideo();
    MediaImage::Config config{attachment, QSize(side, side)};
    config.radius = 6;
    config.fit = MediaFit::cover;
    auto* image = new MediaImage(container, config, this);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    image->setGeometry(rect());
  }
  if (video_) {
    mark_ = new SharedMediaPlayMark(this);
    mark_->setGeometry(rect());
  }
  setOnTap(std::move(onTap));
}

QString SharedMediaTile::accessibleLabel() const {
  return video_ ? MediaScreenTexts::video() : MediaScreenTexts::photo();
}

void SharedMediaTile::paintEvent(QPaintEvent*) {}

}  // namespace talvio
