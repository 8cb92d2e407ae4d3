#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/messages/domain/message.h"
#include "features/reports/presentation/report_closed.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace talvio {

class AppRouter;
class ReportMessageForm;
class TlButton;

// The report form in a dialog (two-pane windows): how it closed, or none for
// Cancel and Close. Key "report.dialog".
QCoro::Task<std::optional<ReportClosed>> showReportMessageDialog(QWidget* opener, ProviderContainer& container,
                                                                 Message message);

// The report form as a page ("/chats/:chatId/report/:messageId"); goes back
// with a ReportClosed, or, opened directly, notes it and goes to the chat.
// Key "report.page".
class ReportMessageScreen final : public QWidget {
  Q_OBJECT

 public:
  ReportMessageScreen(ProviderContainer& container, AppRouter& router, QString chatId, QString messageId,
                      std::optional<Message> message, QWidget* parent = nullptr);

  ReportMessageForm* form() const;

 private:
  void showMessage(std::optional<Message> message);
  QCoro::Task<> lookUp(QString messageId);
  QCoro::Task<> send();

  ProviderContainer& container_;
  AppRouter& router_;
  QString chatId_;
  QPointer<ReportMessageForm> form_;
  QPointer<TlButton> send_;
  Lifetime lifetime_;
};

}  // namespace talvio
