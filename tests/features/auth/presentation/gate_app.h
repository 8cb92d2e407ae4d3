#pragma once

#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "core/di/di.h"
#include "core/router/app_router.h"
#include "core/router/app_router_provider.h"
#include "core/router/router_view.h"
#include "core/security/secure_store_provider.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text_field.h"
#include "support/dev_server.h"
#include "support/event_loop.h"
#include "support/ui_kit.h"
#include "talvio_app.h"

#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <memory>

namespace talvio::authtest {

// One run of the whole app over the dev backend and a keyring: the real
// container, router and screens in a window of the given width.
class GateApp {
 public:
  GateApp(DevServer& server, std::shared_ptr<SecureStore> store, int width = 1100) {
    ensureUiKit();
    AppConfig config = AppConfig::fromEnvironment();
    config.apiBaseUrl = server.baseUrl();
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        secureStoreProvider.overrideWithValue(std::move(store)), appConfigProvider.overrideWithValue(config)});
    app = std::make_unique<TalvioApp>(*container);
    app->resize(width, 760);
    app->show();
  }
  ~GateApp() {
    app.reset();
    container->dispose();
  }

  AppRouter& router() { return app->routerView()->router(); }
  QString location() { return router().location(); }

  // The widget with `key` on the page shown now (the page itself included).
  template <typename T = QWidget>
  T* shown(const QString& key) {
    QWidget* page = app->routerView()->currentPage();
    if (!page) return nullptr;
    if (page->objectName() == key) return qobject_cast<T*>(page);
    return page->findChild<T*>(key);
  }
  template <typename T = QWidget>
  T* waitFor(const QString& key, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    processEventsUntil([&] { return shown<T>(key) != nullptr && shown<T>(key)->isVisible(); }, timeout);
    return shown<T>(key);
  }

  void type(const QString& fieldKey, const QString& text) {
    auto* field = shown<TlTextField>(fieldKey);
    ASSERT_NE(field, nullptr) << fieldKey.toStdString();
    field->editor()->selectAll();
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    QTest::keyClicks(field->editor(), text);
  }
  void press(const QString& buttonKey) {
    auto* button = shown<TlButton>(buttonKey);
    ASSERT_NE(button, nullptr) << buttonKey.toStdString();
    ASSERT_TRUE(button->accessiblePress()) << buttonKey.toStdString();
  }

  // Types the number and password on the sign-in screen and presses "Sign in".
  void signIn(const QString& phone, const QString& password) {
    ASSERT_NE(waitFor(QStringLiteral("gate.signIn")), nullptr) << location().toStdString();
    type(QStringLiteral("signIn.phone"), phone);
    type(QStringLiteral("signIn.password"), password);
    press(QStringLiteral("signIn.submit"));
  }

  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<TalvioApp> app;
};

}  // namespace talvio::authtest
