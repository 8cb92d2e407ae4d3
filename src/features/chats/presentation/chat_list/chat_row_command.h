#pragma once

#include "features/chats/application/chat_list_entry.h"

#include <QList>
#include <QString>

class QWidget;

namespace talvio {

class AppLocalizations;
class ProviderContainer;
struct BackendCapabilities;

// What a chat row offers without opening the chat, in this order.
enum class ChatRowCommand { pin, mute, read };

// "pin", "mute", "read": also the ends of the menu and swipe keys.
QString nameOf(ChatRowCommand command);
// "ChatRowCommand.pin"
QString toString(ChatRowCommand command);

// Pin: pinned; mute: muted; read: nothing unread.
bool isActive(ChatRowCommand command, const ChatListEntry& entry);
QString menuLabel(ChatRowCommand command, const ChatListEntry& entry, const AppLocalizations& texts);
QString swipeLabel(ChatRowCommand command, const ChatListEntry& entry, const AppLocalizations& texts);
QString iconFor(ChatRowCommand command, const ChatListEntry& entry);

// Pin and mute always; read only with unread messages or where chats can be marked unread.
QList<ChatRowCommand> chatRowCommandsFor(const ChatListEntry& entry, const BackendCapabilities& capabilities);

// Runs one command; a failure other than a revoked session shows a note on
// the view's snack-bar host, when it has one.
void runChatRowCommand(QWidget* view, ProviderContainer& container, const ChatListEntry& entry, ChatRowCommand command);

}  // namespace talvio
