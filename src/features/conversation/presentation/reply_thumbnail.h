#pragma once

#include "core/widgets/kit_widget.h"
#include "features/messages/domain/message_content.h"

namespace talvio {

class ProviderContainer;

// A 36 × 36 tile with corners of 6 and an 18 px icon: brand-100 and brand-700,
// or, on the user's own bubble, on-bubble-out and bubble-out.
class ReplyIconWell final : public KitWidget {
  Q_OBJECT
 public:
  ReplyIconWell(QString icon, bool onBubbleOut, QWidget* parent = nullptr);
  QString icon() const { return icon_; }
  QSize sizeHint() const override { return {36, 36}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString icon_;
  bool onBubbleOut_;
};

// The small picture of a quoted message, 36 × 36: a photo's or video's
// thumbnail (an album's first item), the sticker, or an icon well for a
// location, voice message or file; none for text, events and calls. Without a
// container (a preview) pictures are left out and only icon wells remain.
QWidget* replyThumbnail(ProviderContainer* container, const MessageContent& content, bool onBubbleOut = false);

}  // namespace talvio
