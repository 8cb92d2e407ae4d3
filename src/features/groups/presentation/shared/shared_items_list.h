#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/groups/application/shared_items.h"

#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace talvio {

class TlVirtualList;

// The paged shared items of one kind in a chat: a grid of tiles for media,
// rows for files and voice messages. Keyed "groupInfo.<kind>".
class SharedItemsList final : public QWidget {
  Q_OBJECT

 public:
  SharedItemsList(ProviderContainer& container, QString chatId, SharedKind kind,
                  std::function<void(const Message&)> onOpen, QWidget* parent = nullptr);

  SharedItems& items() { return *items_; }
  TlVirtualList* list() const { return list_; }
  static constexpr int tilesPerRow = 3;

 private:
  void render();
  QWidget* buildRow(const QString& key);

  ProviderContainer& container_;
  QString chatId_;
  SharedKind kind_;
  std::function<void(const Message&)> onOpen_;
  QVBoxLayout* column_ = nullptr;
  QWidget* state_ = nullptr;
  TlVirtualList* list_ = nullptr;
  std::unique_ptr<SharedItems> items_;
  Lifetime lifetime_;
};

// The row of a shared file, voice message or other item.
QWidget* makeSharedItemRow(const Message& message, std::function<void()> onTap, QWidget* parent = nullptr);

// Opening a shared item from the group info screen: media goes to the media
// viewer (a later wave), anything else jumps to the message in the chat.
void openSharedItem(ProviderContainer& container, class AppRouter* router, const QString& chatId,
                    const Message& message);

}  // namespace talvio
