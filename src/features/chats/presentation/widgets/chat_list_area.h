#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvio {

class ChatListBody;
class GlobalSearchPane;

// The chat list as a pane: the body with its five views, and while the query
// is not blank the global search's chips and results in its place. The
// desktop's left pane and the one-pane home both place it.
class ChatListArea final : public QWidget {
  Q_OBJECT
 public:
  ChatListArea(ProviderContainer& container, bool twoPane, std::optional<QString> selectedChatId,
               std::function<void(const QString&)> onOpenChat, std::function<void(const QString&)> navigate = {},
               QWidget* parent = nullptr);
  ChatListBody* body() const { return body_; }
  // Null while the query is blank.
  GlobalSearchPane* searchPane() const;

 private:
  void showSearch(bool search);

  ProviderContainer& container_;
  bool twoPane_;
  std::function<void(const QString&)> navigate_;
  ChatListBody* body_;
  QPointer<GlobalSearchPane> search_;
  Lifetime lifetime_;
};

}  // namespace talvio
