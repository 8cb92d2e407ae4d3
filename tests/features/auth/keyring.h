#pragma once

#include "core/security/plugin_secure_store.h"
#include "support/test_session.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <gtest/gtest.h>

#include <memory>

namespace talvio::authtest {

// True inside scripts/with-test-session, whose keyring lives in a temporary folder.
inline bool privateKeyringRunning() {
  if (!inPrivateTestSession()) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.interface() &&
         bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}

// A keyring store of its own for the running test, so each test starts empty.
inline std::shared_ptr<PluginSecureStore> keyringForThisTest(const QString& suffix = {}) {
  return std::make_shared<PluginSecureStore>(
      QStringLiteral("talvio-auth-test-%1-%2%3")
          .arg(QCoreApplication::applicationPid())
          .arg(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()), suffix));
}

}  // namespace talvio::authtest

#define SKIP_WITHOUT_KEYRING()                                                                  \
  if (!::talvio::authtest::privateKeyringRunning()) {                                           \
    GTEST_SKIP() << "no private Secret Service: run the suite under scripts/with-test-session"; \
  }
