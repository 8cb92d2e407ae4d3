#pragma once

#include "core/di/provider_container.h"

#include <QWidget>

namespace talvio {

class AppRouter;
class WidthClassWatcher;

// What the chats branch shows until the chats feature registers its home: in
// a wide window the empty chat pane with the running tip; in a narrow one the
// chats title, an empty state, the new-chat button (once a feature offers new
// chats) and the phone navigation bar.
class ChatsHomePlaceholder final : public QWidget {
  Q_OBJECT

 public:
  ChatsHomePlaceholder(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();

  ProviderContainer& container_;
  AppRouter& router_;
  WidthClassWatcher* watcher_ = nullptr;
  QWidget* content_ = nullptr;
};

}  // namespace talvio
