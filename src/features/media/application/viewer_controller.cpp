/*
 * Keeps the viewers' moves within range: step and goTo check the wanted index against count() and
 * only then call the subclass's moveTo, which has to set index_ and emit changed.
 */
#include "features/media/application/viewer_controller.h"

#include "features/media/domain/local_attachment.h"

namespace talvio {

bool isOnServer(const Message& message) {
  return message.id.has_value() && !MessageContentAttachment::hasLocalAttachment(message.content);
}

bool ViewerController::canStep(int delta) const {
  const int target = index_ + delta;
  return target >= 0 && target < count();
}

void ViewerController::step(int delta) {
  if (canStep(delta)) moveTo(index_ + delta);
}

void ViewerController::goTo(int index) {
  if (index != index_ && index >= 0 && index < count()) moveTo(index);
}

}  // namespace talvio
