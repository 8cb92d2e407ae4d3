#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/tl_button.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace talvio {

class AppRouter;
class PersonProfileView;
class TlTopBar;

// The profile of another user as a page ("/chats/people/:userId", with the
// chat it was opened from as "chat"). The signed-in user's own id shows their
// own profile screen instead.
class PersonProfileScreen final : public QWidget {
  Q_OBJECT

 public:
  enum class MoreAction { copyPhone, block };

  PersonProfileScreen(ProviderContainer& container, AppRouter& router, QString userId, std::optional<QString> chat,
                      QWidget* parent = nullptr);

  PersonProfileView* view() const { return view_; }
  TlButton* moreButton() const { return more_; }

  // Builds the signed-in user's own profile screen, shown in place of theirs;
  // the account sits above people, so the wiring fills it.
  using OwnProfileBuilder = std::function<QWidget*(ProviderContainer&, AppRouter*, QWidget* parent)>;
  static OwnProfileBuilder& ownProfileBuilder();

 private:
  void build(bool isMe);
  void updateMenu();
  QCoro::Task<> openMore();

  ProviderContainer& container_;
  AppRouter& router_;
  QString userId_;
  std::optional<QString> chat_;
  TlTopBar* bar_ = nullptr;
  QPointer<TlButton> more_;
  PersonProfileView* view_ = nullptr;
  bool built_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
