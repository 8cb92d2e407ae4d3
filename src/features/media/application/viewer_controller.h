#pragma once

#include "features/messages/domain/attachment.h"
#include "features/messages/domain/message.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace talvio {

// What a viewer offers beside moving, on the message its actions act on.
enum class ViewerAction { reply, forward, showInChat, copyCaption };

// On the server: a server id and no file still on this device.
bool isOnServer(const Message& message);

// What the media viewer and the album viewer share, whatever their layout:
// which item of how many is on screen, moving between them, the message
// their actions act on and what they offer. Each change of the item on
// screen (or of the list) is followed by one `changed`.
class ViewerController : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  int index() const { return index_; }
  virtual int count() const = 0;
  // False while the count is not known yet (a chat's list still loading).
  virtual bool counted() const { return true; }
  bool canStep(int delta) const;
  // One item back (-1) or on (+1), when there is one.
  void step(int delta);
  void goTo(int index);

  virtual bool isVideo() const = 0;
  // The message Reply, Forward and Show in chat act on.
  virtual Message target() const = 0;
  // What Save saves: the file of the item on screen.
  virtual std::optional<Attachment> attachment() const = 0;
  // The item on screen's file when it is a video, for the player.
  std::optional<Attachment> video() const { return isVideo() ? attachment() : std::nullopt; }
  // Names the item on screen to the player.
  virtual QString itemKey() const = 0;
  // What Copy caption copies; none when it is not offered.
  virtual std::optional<QString> copiedCaption() const = 0;
  // Reply and Forward: only for what is on the server.
  bool canReply() const { return isOnServer(target()); }
  // What "More options" offers, in order.
  virtual QList<ViewerAction> menu() const = 0;

 Q_SIGNALS:
  void changed();

 protected:
  // Shows item `index` (within the list); changed follows.
  virtual void moveTo(int index) = 0;

  int index_ = 0;
};

}  // namespace talvio
