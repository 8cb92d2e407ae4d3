/*
 * Exercises opening the encrypted store from a key in secure storage and files on disk. A row
 * written before each disturbance shows afterwards whether the old data was kept or the store
 * began empty. An unusable key or file leads to an empty store, while a failing secure store or a
 * path that cannot be opened makes the opening fail. Connections are closed before files or keys
 * are changed, except where the overlap of closing and opening is itself the subject.
 */
#include "core/db/database_error.h"
#include "core/db/sqlite_library.h"
#include "shared/store/store_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class OpeningTest : public StoreTest {
 public:
  void writeRow(TalvioDatabase& db) {
    resultOf(db.executor().run(
        [](SqlConnection& c) { c.execute(QStringLiteral("INSERT INTO sync_cursors VALUES ('c1', 1, NULL)")); }));
  }
  std::size_t rowCount(TalvioDatabase& db) {
    return resultOf(db.executor().run(
        [](SqlConnection& c) { return c.select(QStringLiteral("SELECT * FROM sync_cursors")).size(); }));
  }
  void touch(const QString& file, const QByteArray& content) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
  }
};

TEST(DatabaseKey, ValidOnlyAsSixtyFourLowerCaseHexDigits) {
  const QString good(64, QLatin1Char('a'));
  EXPECT_TRUE(isValidDatabaseKey(good));
  // The trailing newline case catches a pattern whose end anchor also matches before a final line
  // break.
  for (const QString& bad :
       {QString(63, QLatin1Char('a')), QString(65, QLatin1Char('a')), QString(64, QLatin1Char('A')),
        good + QLatin1Char('\n'), QString(64, QLatin1Char('g')), QString()}) {
    EXPECT_FALSE(isValidDatabaseKey(bad)) << bad.toStdString();
  }
}

TEST_F(OpeningTest, FreshInstallationCreatesAKeyAndAnEncryptedFile) {
  auto db = openReady();
  const QString stored = store_->entries().value(SecureStoreKeys::dbKey);
  EXPECT_TRUE(isValidDatabaseKey(stored));
  EXPECT_TRUE(QFile::exists(path()));
  writeRow(*db);
  closeAll();
  EXPECT_EQ(rowCount(*openReady()), 1u);  // the same key opens it again
}

TEST_F(OpeningTest, WhatTheKeyCannotExplainStartsEmpty) {
  struct Case {
    const char* name;
    std::function<void(OpeningTest&)> spoil;
    // True where the stored key is malformed and a new one must be made. A well-formed key that
    // does not fit the file is kept, and just the data starts over.
    bool keyReplaced;
  };
  const std::vector<Case> cases{
      {"upper-case key", [](OpeningTest& t) { t.replaceKey(t.key().toUpper()); }, true},
      {"63-digit key", [](OpeningTest& t) { t.replaceKey(t.key().left(63)); }, true},
      {"65-digit key", [](OpeningTest& t) { t.replaceKey(t.key() + QLatin1Char('0')); }, true},
      {"another key", [](OpeningTest& t) { t.replaceKey(QString(64, QLatin1Char('1'))); }, false},
      {"not a database",
       [](OpeningTest& t) {
         // The old files go first, so no side file of the former database lies next to the 4096
         // bytes of junk.
         deleteDatabaseFiles(t.path());
         t.touch(t.path(), QByteArray(4096, 'x'));
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a row written first, a count of zero after the reopening would prove nothing.
    writeRow(*openReady());
    closeAll();
    c.spoil(*this);
    const QString keyBefore = store_->entries().value(SecureStoreKeys::dbKey);
    auto db = openReady();
    EXPECT_EQ(rowCount(*db), 0u);
    const QString keyAfter = store_->entries().value(SecureStoreKeys::dbKey);
    EXPECT_TRUE(isValidDatabaseKey(keyAfter));
    EXPECT_EQ(keyAfter != keyBefore, c.keyReplaced);
    closeAll();
  }
}

TEST_F(OpeningTest, AnOpeningAfterACloseWaitsForIt) {
  auto old = openReady();
  writeRow(*old);
  // The old connection is still closing when the next opening, under a new key, starts.
  bool closed = false;
  // The values are passed as parameters, not captured: the lambda object dies at the end of this
  // statement, while parameters live on in the coroutine's frame.
  auto closing = [](std::shared_ptr<TalvioDatabase> db, bool& closed) -> QCoro::Task<> {
    co_await db->close();
    closed = true;
  }(old, closed);
  // With its key gone the next opening must make another, so the old file can no longer be read
  // and the fresh store has no rows.
  resultOf(store_->remove(SecureStoreKeys::dbKey));
  std::shared_ptr<TalvioDatabase> fresh;
  auto reopening = [](QString directory, std::shared_ptr<SecureStore> store, bool& closed,
                      std::shared_ptr<TalvioDatabase>& out) -> QCoro::Task<bool> {
    out = co_await openTalvioDatabase(directory, store);
    // Reports whether the close had finished at the moment the opening did. Reading the flag later
    // could give true even if the two had overlapped.
    co_return closed;
  }(directory(), store_, closed, fresh);
  EXPECT_TRUE(resultOf(std::move(reopening)));
  EXPECT_EQ(rowCount(*fresh), 0u);
  resultOf(fresh->close());
  resultOf(std::move(closing));
}

TEST_F(OpeningTest, UnusableSecureStoreFailsTheOpening) {
  // The error must surface. Treating it as a missing key would create a new key and lose the
  // existing data.
  store_->failNext();
  EXPECT_ANY_THROW(open());
  EXPECT_FALSE(QFile::exists(path()));
}

// The connection opens right behind the look at the files: when that look
// fails, the opening fails with its error and nothing is created.
TEST_F(OpeningTest, AFailedLookAtTheFilesFailsTheOpeningBeforeAnythingIsWritten) {
  key();
  // SQLite cannot open a folder: neither the key nor the file's state explains that.
  ASSERT_TRUE(QDir(directory()).mkdir(outboxFileName));
  try {
    open();
    ADD_FAILURE() << "the opening went on";
  } catch (const DatabaseException& error) {
    // The test insists on SQLite's own code, so the original error must get through rather than a
    // general one.
    EXPECT_EQ(error.primaryCode(), SQLITE_CANTOPEN);
  }
  EXPECT_FALSE(QFile::exists(path()));
  // The folder must still be there: this failure is not taken for a spoiled file that may be
  // deleted.
  EXPECT_TRUE(QFileInfo(outboxFileFor(path())).isDir());
}

}  // namespace
}  // namespace talvio
