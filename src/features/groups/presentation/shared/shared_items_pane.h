#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/groups/application/shared_items.h"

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

  GroupInfoPaneShared(ProviderContainer& container, QString chatId, SharedKind kind,
                      std::function<void(const Message&)> onOpen, QWidget* parent = nullptr);

 private:
  void render();

  ProviderContainer& container_;
  QString chatId_;
  SharedKind kind_;
  std::function<void(const Message&)> onOpen_;
  QVBoxLayout* column_ = nullptr;
  QWidget* body_ = nullptr;
  std::unique_ptr<SharedItems> items_;
  Lifetime lifetime_;
};

// The chat's shared items with a tab per kind, starting on `kind`. Tapping an
// item closes the dialog, then calls `onOpen`. Completes when it closes.
QCoro::Task<> showSharedItemsDialog(QWidget* context, ProviderContainer& container, QString chatId, SharedKind kind,
                                    std::function<void(const Message&)> onOpen);

// Opening a shared item from the pane: the conversation beside it jumps to the
// message; the route stays.
void openSharedItemInPane(ProviderContainer& container, const QString& chatId, const Message& message);

}  // namespace talvio
