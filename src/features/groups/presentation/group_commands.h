#pragma once

// The commands the group screens call: they ask, run the change through the
// group actions, report in a short note and navigate.

#include "core/di/provider_container.h"
#include "features/chats/domain/chat.h"
#include "features/groups/domain/group_member.h"

#include <QCoroTask>
#include <QPoint>

#include <functional>
#include <optional>

class QWidget;

namespace talvio {

class AppRouter;

// True when the user left the group.
QCoro::Task<bool> confirmLeaveGroup(QWidget* context, ProviderContainer& container, AppRouter& router, Chat chat);
// The member menu (or the profile at once when there is nothing to offer).
QCoro::Task<> openGroupMember(QWidget* context, ProviderContainer& container, AppRouter& router, QString chatId,
                              GroupMemberView view, std::function<void()> onLeave = {},
                              std::optional<QPoint> position = std::nullopt);
QCoro::Task<> toggleGroupMute(QWidget* context, ProviderContainer& container, Chat chat);
void openEditGroup(QWidget* context, ProviderContainer& container, AppRouter& router, const QString& chatId);
void openAddMembers(QWidget* context, ProviderContainer& container, AppRouter& router, const QString& chatId);
void openGroupMembers(QWidget* context, ProviderContainer& container, AppRouter& router, const QString& chatId);

// A 4-second note through the messenger of the view, when there is one.
void showGroupNote(QWidget* context, const std::optional<QString>& text);

}  // namespace talvio
