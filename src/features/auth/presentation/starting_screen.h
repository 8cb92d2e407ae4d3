#pragma once

#include "core/di/provider_container.h"
#include "core/security/secure_store.h"
#include "core/utils/reactive/subscription.h"

#include <QWidget>

class QStackedLayout;

namespace talvio {

// Fills the window while the gate is starting: the white logo, reduced to the
// band of its mark, centred on `brand-900`. Nothing can be pressed. While the
// keyring waits for the user it says so instead ("keyring.waiting"), and when
// the keyring cannot be used, which holds the start, it says what to do with a
// retry ("keyring.unusable").
class StartingScreen final : public QWidget {
  Q_OBJECT

 public:
  explicit StartingScreen(ProviderContainer& container, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showState(SecureStoreState state);
  // The keyring pages are made when first shown: most starts never need them.
  QWidget* waitingPage();
  QWidget* unusablePage();

  ProviderContainer& container_;
  QStackedLayout* pages_;
  QWidget* logoPage_;
  QWidget* waitingPage_ = nullptr;
  QWidget* unusablePage_ = nullptr;
  Subscription storeState_;
};

}  // namespace talvio
