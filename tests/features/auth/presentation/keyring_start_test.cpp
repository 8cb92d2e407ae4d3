// A start whose keyring waits for the user or cannot be used: the starting
// screen says why the app waits, and a retry goes on once the keyring opens.

#include "core/security/secure_store_exception.h"
#include "core/utils/reactive/value_stream.h"
#include "core/utils/reactive/stream_await.h"
#include "features/auth/presentation/gate_app.h"
#include "support/in_memory_secure_store.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using authtest::GateApp;

// A keyring in one of three moods: it asks the user (every call waits until
// `answer` turns true), it is broken (every call fails), or it works.
class MoodyKeyring final : public SecureStore {
 public:
  enum class Mood { asking, broken, working };
  explicit MoodyKeyring(Mood mood) : mood(mood) {}

  QCoro::Task<std::optional<QString>> read(QString key) override {
    auto entering = enter(QStringLiteral("read"), key);
    co_await std::move(entering);
    auto reading = working_.read(key);
    co_return co_await std::move(reading);
  }
  QCoro::Task<> write(QString key, QString value) override {
    auto entering = enter(QStringLiteral("write"), key);
    co_await std::move(entering);
    auto writing = working_.write(key, value);
    co_await std::move(writing);
  }
  QCoro::Task<> remove(QString key) override {
    auto entering = enter(QStringLiteral("delete"), key);
    co_await std::move(entering);
    auto removing = working_.remove(key);
    co_await std::move(removing);
  }
  QCoro::Task<bool> containsKey(QString key) override {
    auto entering = enter(QStringLiteral("containsKey"), key);
    co_await std::move(entering);
    auto looking = working_.containsKey(key);
    co_return co_await std::move(looking);
  }

  Mood mood;
  ValueStream<bool> answer{false};

 private:
  QCoro::Task<> enter(QString operation, QString key) {
    if (mood == Mood::asking) {
      stateHolder()->set(SecureStoreState::waitingForUser);
      auto answered = firstWhere(answer.watch(), [](bool value) { return value; });
      co_await std::move(answered);
      mood = Mood::working;
    }
    if (mood == Mood::broken) {
      stateHolder()->set(SecureStoreState::unusable);
      throw SecureStoreException(operation, key, QStringLiteral("2: the keyring is locked"));
    }
    stateHolder()->set(SecureStoreState::ready);
  }

  InMemorySecureStore working_;
};

class KeyringStart : public DevServerTest {};

TEST_F(KeyringStart, AKeyringThatCannotBeUsedHoldsTheStartUntilARetryFindsItOpen) {
  auto keyring = std::make_shared<MoodyKeyring>(MoodyKeyring::Mood::broken);
  GateApp app(server(), keyring);
  ASSERT_NE(app.waitFor(QStringLiteral("keyring.unusable")), nullptr) << app.location().toStdString();
  // Not signed out: the sign-in would not be kept.
  EXPECT_EQ(app.shown(QStringLiteral("gate.signIn")), nullptr);

  // Still broken: the retry lands on the same screen.
  app.press(QStringLiteral("keyring.retry"));
  ASSERT_NE(app.waitFor(QStringLiteral("keyring.unusable")), nullptr);

  keyring->mood = MoodyKeyring::Mood::working;
  app.press(QStringLiteral("keyring.retry"));
  EXPECT_NE(app.waitFor(QStringLiteral("gate.signIn")), nullptr) << app.location().toStdString();
}

TEST_F(KeyringStart, WhileTheKeyringAsksTheUserTheStartingScreenSaysSo) {
  auto keyring = std::make_shared<MoodyKeyring>(MoodyKeyring::Mood::asking);
  GateApp app(server(), keyring);
  ASSERT_NE(app.waitFor(QStringLiteral("keyring.waiting")), nullptr) << app.location().toStdString();
  keyring->answer.set(true);
  EXPECT_NE(app.waitFor(QStringLiteral("gate.signIn")), nullptr) << app.location().toStdString();
}

}  // namespace
}  // namespace talvio
