#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "features/messages/domain/message.h"
#include "features/people/domain/person.h"
#include "features/reports/application/report_providers.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QVBoxLayout;

namespace talvio {

class TlButton;

// The body of a report form: failure banner, the quoted message, the reasons,
// the details field, "Also block" when offered and, in the dialog, the privacy
// note. Tied to the report form of (the message's chat, its server id).
class ReportMessageForm final : public QWidget {
  Q_OBJECT

 public:
  ReportMessageForm(ProviderContainer& container, Message message, bool inDialog, QWidget* parent = nullptr);

  ReportFormKey key() const;
  ReportFormState state() const { return state_; }
  std::shared_ptr<ReportForm> form() const;
  // The sender's display name as shown.
  QString senderName() const;
  bool alsoBlockOffered() const;

  // After every change of what the form shows.
  Q_SIGNAL void changed();

 private:
  void render();

  ProviderContainer& container_;
  Message message_;
  bool inDialog_;
  ReportFormState state_;
  std::optional<Person> sender_;
  bool senderBlocked_ = false;
  bool blockingOffered_ = false;
  std::optional<QString> myId_;

  QVBoxLayout* column_ = nullptr;
  QPlainTextEdit* details_ = nullptr;
  QWidget* detailsBox_ = nullptr;
  QPointer<QWidget> top_;
  QPointer<QWidget> bottom_;
  Lifetime lifetime_;
};

}  // namespace talvio
