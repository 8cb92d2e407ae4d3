#pragma once

#include "core/di/provider_container.h"
#include "features/support/domain/support_details.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace talvio {

class AppRouter;
class SnackBarMessenger;

// Writing to support: the support address as a row that opens the mail app
// with the details filled in, the details themselves with "Copy details", and
// a note. Signed out (from the sign-in screen) it leaves the account out and
// stands on its own page; signed in it is a settings page.
class ContactSupportScreen final : public QWidget {
  Q_OBJECT

 public:
  ContactSupportScreen(ProviderContainer& container, AppRouter* router, bool signedOut, QWidget* parent = nullptr);
  ~ContactSupportScreen() override;

  const SupportDetails& details() const { return details_; }
  std::vector<SupportDetailRow> rows() const;

  QCoro::Task<> emailSupport();
  void copyDetails();

 private:
  void rebuild();
  QCoro::Task<> loadDevice();
  void note(const QString& text);

  ProviderContainer& container_;
  AppRouter* router_;
  bool signedOut_;
  SupportDetails details_;
  QString address_;
  std::vector<ProviderSubscription> watches_;
  QPointer<QWidget> page_;
  SnackBarMessenger* messenger_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace talvio
