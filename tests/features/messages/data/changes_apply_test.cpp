#include "message_backend.h"

#include "core/utils/signal_wait.h"

#include <QSignalMapper>

namespace talvio::messagestest {
namespace TALVIO_FILE_LOCAL {

const QDateTime kSent = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000LL, Qt::UTC);

const QString kHeldRow = clientIdForServerMessage(QStringLiteral("msg-held"));

Message held(const QString& words, std::optional<QDateTime> editedAt = {}) {
  Message m;
  m.clientId = kHeldRow;
  m.chatId = kChat;
  m.senderId = QStringLiteral("user-anna");
  m.sentAt = kSent;
  m.status = MessageStatus::sent;
  m.content = TextContent{words};
  m.id = QStringLiteral("msg-held");
  m.seq = 4;
  m.editedAt = editedAt;
  return m;
}

std::string wordsOf(const std::optional<Message>& message) {
  if (!message) return "(gone)";
  const auto* text = message->content.as<TextContent>();
  return text ? text->text.toStdString() : "(not text)";
}

// The store, once the gate's signal comes.
QCoro::Task<std::shared_ptr<TalvioDatabase>> openedOn(QSignalMapper* gate, std::shared_ptr<TalvioDatabase> db) {
  auto opening = awaitSignal(gate, &QSignalMapper::mappedInt);
  co_await std::move(opening);
  co_return db;
}

using ChangesApplyTest = MessageBackendTest;

// A deletion (a realtime event, a thread read) queued while a change was being
// applied: the change read the row before the deletion and wrote it after.
TEST_F(ChangesApplyTest, AMessageDeletedWhileAChangeIsAppliedStaysDeleted) {
  wait(db->messagesDao().upsertMessages({held(QStringLiteral("before"))}));
  LocalCacheMessageContext context(cache);

  auto applying = context.applyChanges(kChat, {}, {held(QStringLiteral("edited"), kSent.addSecs(5))});
  auto deleting = db->messagesDao().deleteById(QStringLiteral("msg-held"), kChat);
  wait(std::move(deleting));
  wait(std::move(applying));

  EXPECT_EQ(wordsOf(row(kHeldRow)), "(gone)");
}

// The feed may carry a copy from before an edit this device already holds.
TEST_F(ChangesApplyTest, AnOlderCopyNeverUndoesANewerEdit) {
  struct Case {
    const char* name;
    std::optional<QDateTime> copyEditedAt;
    const char* expected;
  };
  const QDateTime editedAt = kSent.addSecs(60);
  const std::vector<Case> cases = {
      {"a copy from before any edit", std::nullopt, "newer edit"},
      {"a copy of an earlier edit", editedAt.addSecs(-30), "newer edit"},
      {"a copy of the same edit", editedAt, "copy"},
      {"a copy of a later edit", editedAt.addSecs(30), "copy"},
  };
  LocalCacheMessageContext context(cache);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wait(db->messagesDao().upsertMessages({held(QStringLiteral("newer edit"), editedAt)}));
    wait(context.applyChanges(kChat, {}, {held(QStringLiteral("copy"), c.copyEditedAt)}));
    EXPECT_EQ(wordsOf(row(kHeldRow)), c.expected);
  }
}

// Whatever path a copy takes into the store, one of an older version (read
// before a reaction or an edit) keeps the stored text and reactions; a copy of
// a later version replaces them.
TEST_F(ChangesApplyTest, AnOlderVersionNeverOverwritesANewerOneOnAnyPath) {
  const QDateTime at = kSent.addSecs(60);
  const QList<MessageReaction> mine{{QString::fromUtf8("\u2764\uFE0F"), 1, true}};
  const auto version = [](const QString& words, const QDateTime& updatedAt, const QList<MessageReaction>& reactions) {
    Message m = held(words);
    m.updatedAt = updatedAt;
    m.reactions = reactions;
    return m;
  };
  LocalCacheMessageContext context(cache);
  const std::vector<std::pair<const char*, std::function<void(const Message&)>>> paths = {
      {"the changes feed", [&](const Message& m) { wait(context.applyChanges(kChat, {}, {m})); }},
      {"a thread page", [&](const Message& m) { wait(db->messagesDao().applyRemotePage(kChat, {m})); }},
      {"a plain write", [&](const Message& m) { wait(db->messagesDao().upsertMessages({m})); }},
  };
  for (const auto& [name, write] : paths) {
    SCOPED_TRACE(name);
    wait(db->messagesDao().deleteMessage(kHeldRow));
    wait(db->messagesDao().upsertMessages({version(QStringLiteral("newer"), at, mine)}));
    write(version(QStringLiteral("older"), at.addSecs(-5), {}));
    std::optional<Message> stored = row(kHeldRow);
    EXPECT_EQ(wordsOf(stored), "newer");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->reactions, mine);
    EXPECT_EQ(stored->updatedAt, at);
    write(version(QStringLiteral("later"), at.addSecs(5), {}));
    stored = row(kHeldRow);
    EXPECT_EQ(wordsOf(stored), "later");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->reactions.isEmpty());
  }
}

// A sign-out while the store is still opening: the repository is disposed
// before its poll's write could be queued, and that write must not land.
TEST_F(ChangesApplyTest, AClosedContextWritesNothingOnceTheStoreOpens) {
  wait(db->messagesDao().upsertMessages({held(QStringLiteral("before"))}));
  QSignalMapper gate;
  auto opening = SharedResult<std::shared_ptr<TalvioDatabase>>::of(openedOn(&gate, db));
  auto late = std::make_shared<LocalCache>(
      opening, []() -> QCoro::Task<std::optional<PersonRef>> { co_return std::nullopt; }, Clock::current());
  LocalCacheMessageContext context(late);

  auto applying = context.applyChanges(kChat, {}, {held(QStringLiteral("edited"), kSent.addSecs(5))});
  context.close();
  Q_EMIT gate.mappedInt(1);
  wait(std::move(applying));

  EXPECT_EQ(wordsOf(row(kHeldRow)), "before");
}

}  // namespace
}  // namespace talvio::messagestest
