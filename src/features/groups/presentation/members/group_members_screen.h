/*
 * Declares the member list of a group with its search field as one body widget, so that a dialog
 * and a routed screen can host the same content. The body holds the container and the router by
 * reference, so both must outlive it.
 */
#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/groups/domain/group_member.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace talvio {

class AppLocalizations;
class AppRouter;
class TlTextField;
class TlVirtualList;

// The whole member list of a group with its search field; in the dialog and on the screen.
class GroupMembersBody final : public QWidget {
  Q_OBJECT

 public:
  GroupMembersBody(ProviderContainer& container, AppRouter& router, QString chatId, bool inDialog,
                   std::function<void()> onLeave = {}, QWidget* parent = nullptr);

  TlVirtualList* list() const { return list_; }
  // Both accessors hand out plain pointers that start as null.
  TlTextField* search() const { return search_; }
  // The views kept for a query, in their order.
  static QList<GroupMemberView> filtered(const QList<GroupMemberView>& views, const QString& query,
                                         const AppLocalizations& texts);

 private:
  void render();

  ProviderContainer& container_;
  AppRouter& router_;
  QString chatId_;
  bool inDialog_;
  std::function<void()> onLeave_;
  TlTextField* search_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QWidget* state_ = nullptr;
  TlVirtualList* list_ = nullptr;
  QList<GroupMemberView> shown_;
  bool mayAdd_ = false;
  Lifetime lifetime_;
};

// "/chats/:chatId/info/members".
class GroupMembersScreen final : public QWidget {
  Q_OBJECT

 public:
  GroupMembersScreen(ProviderContainer& container, AppRouter& router, QString chatId, QWidget* parent = nullptr);

 private:
  Lifetime lifetime_;
};

// The container and the router are reference parameters and must stay alive until the returned
// task finishes; the chat id is passed by value.
QCoro::Task<> showGroupMembersDialog(QWidget* context, ProviderContainer& container, AppRouter& router, QString chatId);

}  // namespace talvio
