#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/groups/application/shared_items.h"
#include "features/groups/presentation/shared/shared_items_list.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace talvio {

// One kind of shared items in the group info pane: a heading, the first three
// items and "View all" (the shared items dialog) when more are loaded. Shows
// nothing while loading, after a failure or when there are none.
class GroupInfoPaneShared final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int shownItems = 3;

  GroupInfoPaneShared(ProviderContainer& container, QString chatId, SharedKind kind, SharedItemOpener onOpen,
                      QWidget* parent = nullptr);

 private:
  void render();

  ProviderContainer& container_;
  QString chatId_;
  SharedKind kind_;
  SharedItemOpener onOpen_;
  QVBoxLayout* column_ = nullptr;
  QWidget* body_ = nullptr;
  std::unique_ptr<SharedItems> items_;
  Lifetime lifetime_;
};

// The chat's shared items with a tab per kind, starting on `kind`. Tapping an
// item closes the dialog, then calls `onOpen`. Completes when it closes.
QCoro::Task<> showSharedItemsDialog(QWidget* context, ProviderContainer& container, QString chatId, SharedKind kind,
                                    SharedItemOpener onOpen);

// Opening a shared item from the pane: a photo or video in the viewers (an
// album's item in the album viewer); anything else makes the conversation
// beside the pane jump to the message, and the route stays.
void openSharedItemInPane(QWidget* context, ProviderContainer& container, const QString& chatId,
                          const Message& message, const QList<Message>& loaded);

}  // namespace talvio
