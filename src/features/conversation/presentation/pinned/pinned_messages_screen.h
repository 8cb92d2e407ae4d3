#pragma once

#include "core/utils/lifetime.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace talvio {

class AppRouter;
class PinnedList;
class ProviderContainer;
class TlButton;
class TlTopBar;

// The pinned messages of a chat as a page ("/chats/:chatId/pinned"). Key "pinned.screen".
class PinnedMessagesScreen final : public QWidget {
  Q_OBJECT

 public:
  PinnedMessagesScreen(ProviderContainer& container, AppRouter* router, QString chatId, QWidget* parent = nullptr);
  ~PinnedMessagesScreen() override;

  PinnedList* list() const { return list_; }

 private:
  void refresh();

  ProviderContainer& container_;
  AppRouter* router_;
  QString chatId_;
  QVBoxLayout* column_ = nullptr;
  QPointer<TlTopBar> bar_;
  QString shownTitle_;
  PinnedList* list_ = nullptr;
  QWidget* footer_ = nullptr;
  Lifetime lifetime_;
};

// The same list in a framed dialog of two-pane windows. Key "pinned.screen".
QCoro::Task<> showPinnedDialog(QWidget* opener, ProviderContainer& container, QString chatId);

// A dialog in two-pane windows, otherwise the chat's pinned route.
void openPinnedMessages(QWidget* context, ProviderContainer& container, AppRouter* router, const QString& chatId);

}  // namespace talvio
