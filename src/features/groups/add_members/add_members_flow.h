#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvio {

class AppRouter;
class PeoplePickerView;
class TlButton;

// "addMembers:<chatId>": one selection per group.
QString addMembersScope(const QString& chatId);

// Picks people for a group; those already in it are marked and locked.
class AddMembersView final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    QString chatId;
    bool compact = false;
    std::function<void()> onAdded;
    std::function<void()> onCancel{};
  };

  AddMembersView(ProviderContainer& container, Params params, QWidget* parent = nullptr);

  void add();
  bool adding() const { return adding_; }
  std::optional<QString> error() const { return error_; }
  TlButton* confirmButton() const { return confirm_; }

 private:
  void render();

  ProviderContainer& container_;
  Params params_;
  QVBoxLayout* bannerSlot_ = nullptr;
  PeoplePickerView* picker_ = nullptr;
  TlButton* cancel_ = nullptr;
  TlButton* confirm_ = nullptr;
  QSet<QString> memberIds_;
  bool loadFailed_ = false;
  std::optional<QString> error_;
  bool adding_ = false;
  Lifetime lifetime_;
};

// "/chats/:chatId/info/add".
class AddMembersScreen final : public QWidget {
  Q_OBJECT

 public:
  AddMembersScreen(ProviderContainer& container, AppRouter& router, QString chatId, QWidget* parent = nullptr);
};

// The dialog on two-pane windows, else the route; true when people were added.
QCoro::Task<bool> launchAddMembers(QWidget* context, ProviderContainer& container, AppRouter& router, QString chatId);

}  // namespace talvio
