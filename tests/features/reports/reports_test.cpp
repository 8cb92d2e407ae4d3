/*
 * Tests reporting a message, from tidying the details text to the form's state while a request
 * runs. The form tests hold a subscription to the form's provider, choose a reason, call send()
 * and compare its outcome with the provider's state and with the reports the dev backend recorded.
 * A form may also ask for the sender to be blocked; the report alone decides the outcome, and a
 * failed block is noted separately.
 */
#include "core/diagnostics/uncaught_errors.h"
#include "features/account_backend.h"
#include "features/blocking/application/blocking_providers.h"
#include "features/blocking/data/api_block_repository.h"
#include "features/reports/application/report_providers.h"
#include "features/reports/data/api_report_repository.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;
using nlohmann::json;

TEST(ReportDetails, AreTrimmedCutAtACharacterAndLeftOutWhenBlank) {
  EXPECT_FALSE(reportDetailsToSend(QStringLiteral(" \n\t ")));
  // Blank details leave the key out of the body altogether instead of sending an empty string.
  EXPECT_EQ(reportRequestBody(ReportReason::spam, QStringLiteral("  \n")).dump(), R"({"reason":"SPAM"})");
  EXPECT_EQ(reportRequestBody(ReportReason::other, QStringLiteral("  rude  ")).dump(),
            R"({"reason":"OTHER","details":"rude"})");
  // 998 letters, two blanks, then more: the cut ends in blanks, which go.
  const QString long1 = QString(998, QLatin1Char('a')) + QStringLiteral("  tail");
  EXPECT_EQ(*reportDetailsToSend(long1), QString(998, QLatin1Char('a')));
  // A character outside the basic plane counts once and is never split.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  const QString long2 = QString(999, QLatin1Char('b')) + emoji + emoji;
  // 999 letters and one emoji make 1000 characters, though 1001 UTF-16 units. The second emoji is
  // past the limit and goes as a whole.
  EXPECT_EQ(*reportDetailsToSend(long2), QString(999, QLatin1Char('b')) + emoji);
  // Ids are percent-encoded, so the slash in "c/1" does not start a new path segment.
  EXPECT_EQ(ReportApiPaths::report(QStringLiteral("c/1"), QStringLiteral("m 2")),
            QStringLiteral("/api/v1/mobile/chats/c%2F1/messages/m%202/report"));
}

class ReportFormTest : public accounttest::AccountBackendTest {
 protected:
  void SetUp() override {
    AccountBackendTest::SetUp();
    signIn();
    // The function that looks people up answers with an empty map, as these tests do not ask for
    // the names of blocked people. The repository is also kept by its concrete type, so that
    // TearDown can dispose of it.
    blocks = std::make_shared<ApiBlockRepository>(
        api, monitor, foreground, [](QStringList) -> QCoro::Task<QHash<QString, Person>> { co_return {}; }, nullptr,
        &clock);
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{blockRepositoryProvider.overrideWithValue(std::shared_ptr<BlockRepository>(blocks)),
                              reportRepositoryProvider.overrideWithValue(
                                  std::shared_ptr<ReportRepository>(std::make_shared<ApiReportRepository>(api)))});
  }

  void TearDown() override {
    // The container goes first, because its providers use the block repository. The backend they
    // both talk to is taken down last.
    container.reset();
    if (blocks) blocks->dispose();
    AccountBackendTest::TearDown();
  }

  // Keeps the form open (watched) while the subscription lives.
  ProviderSubscription open(const ReportFormKey& key) {
    return container->listen(reportFormProvider(key), [](const ReportFormState&) {});
  }
  // Gives the object whose methods a test calls, while state() reads the value it publishes. Both
  // refer to the same form for the same key.
  std::shared_ptr<ReportForm> form(const ReportFormKey& key) {
    return container->read(reportFormProvider(key).notifier());
  }
  ReportFormState state(const ReportFormKey& key) { return container->read(reportFormProvider(key)); }

  json reports() { return server().control("GET", "/control/reports"); }
  // Takes the form by value, so the coroutine itself keeps the object alive after the test's scope
  // has ended. The two results are written through pointers, so their targets have to outlive the
  // run.
  static QCoro::Task<> sendAndNote(std::shared_ptr<ReportForm> form, std::optional<std::optional<AppFailure>>* heard,
                                   std::optional<ReportSendOutcome>* outcome) {
    // The outer optional of `heard` tells that the callback ran at all, the inner one holds the
    // failure it was given, if there was one.
    auto sending = form->send([heard](std::optional<AppFailure> failure) { *heard = failure; });
    *outcome = co_await std::move(sending);
  }

  std::shared_ptr<ApiBlockRepository> blocks;
  std::unique_ptr<ProviderContainer> container;
  const ReportFormKey annaMessage{QStringLiteral("chat-anna"), QStringLiteral("msg-001")};
  // A message the signed-in user wrote, which the backend refuses to take a report about.
  const ReportFormKey ownMessage{QStringLiteral("chat-anna"), QStringLiteral("msg-002")};
};

TEST_F(ReportFormTest, SendsOnceAndTellsGoneFromFailed) {
  auto held = open(annaMessage);
  auto f = form(annaMessage);
  EXPECT_EQ(waitForTask(f->send()), ReportSendOutcome::ignored);  // no reason yet
  f->choose(ReportReason::harassment);
  f->setDetails(QStringLiteral("  not okay \n"));
  // Left unfinished on purpose: the checks that follow need a form with its request under way.
  auto first = f->send();
  EXPECT_TRUE(state(annaMessage).sending);
  // A form that is sending does not take a new reason, so the state keeps the one that was sent.
  f->choose(ReportReason::spam);
  EXPECT_EQ(state(annaMessage).reason, ReportReason::harassment);
  // The second send returns without a request of its own, which the single recorded report below
  // confirms.
  EXPECT_EQ(waitForTask(f->send()), ReportSendOutcome::ignored);
  EXPECT_EQ(waitForTask(std::move(first)), ReportSendOutcome::sent);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0]["reason"], "HARASSMENT");
  EXPECT_EQ(reports()[0]["details"], "not okay");

  auto goneHeld = open({QStringLiteral("chat-anna"), QStringLiteral("msg-none")});
  auto gone = form({QStringLiteral("chat-anna"), QStringLiteral("msg-none")});
  gone->choose(ReportReason::spam);
  // A message the backend does not know ends as gone, which is told apart from a failure.
  EXPECT_EQ(waitForTask(gone->send()), ReportSendOutcome::gone);

  auto ownHeld = open(ownMessage);
  auto own = form(ownMessage);
  own->choose(ReportReason::other);
  EXPECT_EQ(waitForTask(own->send()), ReportSendOutcome::failed);
  EXPECT_EQ(state(ownMessage).failure,
            AppFailure::validation(QStringLiteral("message"), QStringLiteral("not_reportable")));
  // A failed send has to clear this flag, since a form that counts as sending ignores further
  // sends.
  EXPECT_FALSE(state(ownMessage).sending);
}

TEST_F(ReportFormTest, AlsoBlockRunsEvenWhenTheFormClosedWhileSending) {
  ScriptedAnswer slow;
  slow.method = QStringLiteral("POST");
  slow.path = QStringLiteral("/api/v1/mobile/chats/chat-anna/messages/msg-001/report");
  // The delay keeps the report in flight while the scope below ends and drops the subscription.
  slow.delayMs = 300;
  server().script(slow);

  std::optional<std::optional<AppFailure>> heard;
  std::optional<ReportSendOutcome> outcome;
  {
    auto held = open(annaMessage);
    auto f = form(annaMessage);
    f->choose(ReportReason::spam);
    f->setAlsoBlock(QStringLiteral("user-anna"));
    // Spawned rather than waited for, so that the scope can close with the send still running.
    spawn(sendAndNote(f, &heard, &outcome));
  }
  // The form goes away at the end of this turn; the report and the block go on.
  ASSERT_TRUE(processEventsUntil([&] { return outcome.has_value(); }, 10s));
  // With nobody watching the form, the outcome is ignored even though the report was delivered.
  // The callback and the recorded requests show that the work was done.
  EXPECT_EQ(*outcome, ReportSendOutcome::ignored);
  ASSERT_TRUE(heard.has_value());
  EXPECT_FALSE(heard->has_value());
  EXPECT_EQ(reports().size(), 1u);
  const auto list = server().requests(QStringLiteral("POST"), QStringLiteral("/api/v1/mobile/users/user-anna/block"));
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(ReportFormTest, AReportThatWentThroughStaysSentWhenTheBlockFails) {
  ScriptedAnswer refuse;
  refuse.method = QStringLiteral("POST");
  // Just the block request is refused; the report still gets the backend's usual answer.
  refuse.path = QStringLiteral("/api/v1/mobile/users/user-anna/block");
  refuse.status = 500;
  refuse.body = json{{"code", "ERROR"}, {"message", "no"}};
  server().script(refuse);
  auto held = open(annaMessage);
  auto f = form(annaMessage);
  f->choose(ReportReason::spam);
  f->setAlsoBlock(QStringLiteral("user-anna"));
  EXPECT_EQ(waitForTask(f->send()), ReportSendOutcome::sent);
  // The two failures have fields of their own: the block's is set, while the report's stays empty
  // because the report arrived.
  EXPECT_TRUE(state(annaMessage).blockFailure.has_value());
  EXPECT_FALSE(state(annaMessage).failure.has_value());
}

}  // namespace
}  // namespace talvio
