#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/groups/application/shared_items.h"

#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace talvio {

class AppRouter;
class TlVirtualList;

// Opens a tapped shared item: the message, and the items of its list loaded
// so far (the viewers rebuild a photo's album from them).
using SharedItemOpener = std::function<void(const Message& message, const QList<Message>& loaded)>;

// The paged shared items of one kind in a chat: a grid of square tiles at
// most 160 px wide (as many columns as fit) for media, rows for files and
// voice messages. Keyed "groupInfo.<kind>".
class SharedItemsList final : public QWidget {
  Q_OBJECT

 public:
  SharedItemsList(ProviderContainer& container, QString chatId, SharedKind kind, SharedItemOpener onOpen,
                  QWidget* parent = nullptr);

  SharedItems& items() { return *items_; }
  TlVirtualList* list() const { return list_; }
  static constexpr int maxTileWidth = 160;
  static constexpr int tileGap = 4;
  // The grid's columns and their width for a list this wide.
  static std::pair<int, int> gridFor(int width);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void render();
  QWidget* buildRow(const QString& key);
  int columns_ = 1;

  ProviderContainer& container_;
  QString chatId_;
  SharedKind kind_;
  SharedItemOpener onOpen_;
  QVBoxLayout* column_ = nullptr;
  QWidget* state_ = nullptr;
  TlVirtualList* list_ = nullptr;
  std::unique_ptr<SharedItems> items_;
  Lifetime lifetime_;
};

// The key of the media tile of items[index]: "shared.item.<id>", with the
// attachment's id after it for the later items of an album.
QString sharedMediaTileKey(const QList<Message>& items, int index);

// The row of a shared file, voice message or other item. A voice message
// leads with its play button, which plays and pauses it. `compact` (the group
// info pane) names the sender and the day under the title, the full list the
// details and the day.
QWidget* makeSharedItemRow(ProviderContainer& container, const Message& message, std::function<void()> onTap,
                           bool compact, QWidget* parent = nullptr);

// Opening a shared item from the group info screen: a photo or video in the
// viewers (an album's item in the album viewer), anything else jumps to the
// message in the chat.
void openSharedItem(QWidget* context, ProviderContainer& container, AppRouter* router, const QString& chatId,
                    const Message& message, const QList<Message>& loaded);

}  // namespace talvio
