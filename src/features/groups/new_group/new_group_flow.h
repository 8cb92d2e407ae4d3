#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/people/domain/person.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvio {

class AppRouter;
class TlBanner;
class TlButton;
class TlText;
class TlTextField;
class TlVirtualList;

// The second step of a new group: the name, the people and Create. Shared by
// the dialog and the details screen.
class NewGroupDetailsForm final : public QWidget {
  Q_OBJECT

 public:
  struct Params {
    bool inDialog = false;
    std::function<void(const QString&)> onCreated;
    std::function<void()> onBack{};
  };

  NewGroupDetailsForm(ProviderContainer& container, Params params, QWidget* parent = nullptr);

  TlTextField* nameField() const { return name_; }
  TlButton* createButton() const { return create_; }
  bool creating() const { return creating_; }
  std::optional<QString> error() const { return error_; }
  void create();

 private:
  void render();
  QWidget* memberRow(const QString& key);

  ProviderContainer& container_;
  Params params_;
  TlTextField* name_ = nullptr;
  TlButton* create_ = nullptr;
  TlButton* back_ = nullptr;
  // The signed-in user (the owner), then the chosen people.
  TlVirtualList* members_ = nullptr;
  QList<Person> chosen_;
  TlBanner* banner_ = nullptr;
  QVBoxLayout* bannerSlot_ = nullptr;
  TlText* count_ = nullptr;
  std::optional<QString> nameError_;
  std::optional<QString> error_;
  bool creating_ = false;
  Lifetime lifetime_;
};

// "/chats/new-group": the people step as a page.
class NewGroupMembersScreen final : public QWidget {
  Q_OBJECT

 public:
  NewGroupMembersScreen(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);

 private:
  AppRouter& router_;
  TlButton* next_ = nullptr;
  Lifetime lifetime_;
};

// "/chats/new-group/details": the details step as a page.
class NewGroupDetailsScreen final : public QWidget {
  Q_OBJECT

 public:
  NewGroupDetailsScreen(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);

 private:
  Lifetime lifetime_;
};

// Both steps in one people dialog; the new chat id, or none when closed.
QCoro::Task<std::optional<QString>> showNewGroupDialog(QWidget* opener, ProviderContainer& container);

// The dialog on two-pane windows (then the chat), else the first page.
QCoro::Task<> openNewGroup(QWidget* context, ProviderContainer& container, AppRouter& router);

}  // namespace talvio
