#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvio {

class ChatListBody;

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
  QWidget* searchPane() const;

  // Builds the global search's pane (dense on the desktop's left pane); the
  // search sits above the chats, so the wiring fills it.
  using SearchPaneBuilder =
      std::function<QWidget*(ProviderContainer&, bool dense, std::function<void(const QString&)> navigate)>;
  static SearchPaneBuilder& searchPaneBuilder();

 private:
  void showSearch(bool search);

  ProviderContainer& container_;
  bool twoPane_;
  std::function<void(const QString&)> navigate_;
  ChatListBody* body_;
  QPointer<QWidget> search_;
  Lifetime lifetime_;
};

}  // namespace talvio
