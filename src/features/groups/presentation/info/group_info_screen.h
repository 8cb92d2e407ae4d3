#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/chats/domain/chat.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvio {

class AppRouter;
class TlText;

// One group's information: identity, action tiles and members. The full-window
// screen ("/chats/:chatId/info") and the details pane beside a conversation
// share it; `pane` picks the narrow arrangement. A change of the chat (a new
// message, a read, a pin, a mute) updates only what it changes: the body with
// its member and shared-item lists and its scroll position stays.
class GroupInfoView final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString chatId;
    bool pane = false;
    // The pane's close button; the screen's back button.
    std::function<void()> onClose{};
  };

  GroupInfoView(ProviderContainer& container, AppRouter& router, Params params, QWidget* parent = nullptr);

  // Rows shown in the members section.
  static int shownMembers(bool pane) { return pane ? 4 : 5; }

  // How many times the body was built (the first build, a tab change, the chat going or coming back).
  int bodyBuilds() const { return bodyBuilds_; }

 private:
  // What of the chat the view shows; a change of anything else leaves it as it is.
  struct Shown {
    QString title;
    QString subtitle;
    bool leader = false;
    bool muted = false;
    bool canAdd = false;
    bool operator==(const Shown&) const = default;
  };

  void onChat(const std::optional<Chat>& chat);
  Shown shownOf(const Chat& chat) const;
  void render();
  void replaceHeader();
  void refresh();
  QWidget* buildHeader();
  QWidget* buildBody(const Chat& chat);
  QWidget* buildTiles(const Chat& chat);
  QString subtitleLine() const;
  QWidget* buildTabs(QWidget* parent);
  void toggleMute();
  void leave();

  ProviderContainer& container_;
  AppRouter& router_;
  Params params_;
  QVBoxLayout* column_ = nullptr;
  QWidget* header_ = nullptr;
  QWidget* body_ = nullptr;
  std::optional<Chat> chat_;
  bool gone_ = false;
  std::optional<Shown> shown_;
  int bodyBuilds_ = 0;
  // Members, media, files, voice; members each time the screen opens.
  int tab_ = 0;
  QPointer<TlText> title_;
  QPointer<TlText> subtitle_;
  QPointer<QWidget> avatar_;
  QPointer<QWidget> tiles_;
  Lifetime lifetime_;
};

// The group's information in the details pane beside a conversation.
inline GroupInfoView* makeGroupInfoPane(ProviderContainer& container, AppRouter& router, const QString& chatId,
                                        std::function<void()> onClose, QWidget* parent = nullptr) {
  return new GroupInfoView(container, router, {.chatId = chatId, .pane = true, .onClose = std::move(onClose)}, parent);
}

// The members section of the group info, rebuilt with the member list.
class GroupInfoMembers final : public QWidget {
  Q_OBJECT

 public:
  GroupInfoMembers(ProviderContainer& container, AppRouter& router, QString chatId, bool pane,
                   QWidget* parent = nullptr);

 private:
  void render();

  ProviderContainer& container_;
  AppRouter& router_;
  QString chatId_;
  bool pane_;
  QVBoxLayout* column_ = nullptr;
  Lifetime lifetime_;
};

}  // namespace talvio
