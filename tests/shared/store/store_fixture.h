#pragma once

#include "core/db/database_key.h"
#include "shared/store/database_opener.h"
#include "core/db/sql_connection.h"
#include "shared/store/talvio_database.h"
#include "core/security/secure_store_keys.h"
#include "support/in_memory_secure_store.h"
#include "support/task_result.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace talvio {

// A real encrypted store in a temporary folder, with its key in an in-memory secure store.
class StoreTest : public ::testing::Test {
 public:
  void TearDown() override;

  QString directory() const { return dir_.path(); }
  QString path() const { return dir_.filePath(databaseFileName); }
  QString databasePath() const { return path(); }
  void replaceKey(const QString& value) { resultOf(store_->write(SecureStoreKeys::dbKey, value)); }

  // Opens the store as the app does and keeps it for closing at the end.
  std::shared_ptr<TalvioDatabase> open();
  // Opened and migrated (the first statement opens the connection).
  std::shared_ptr<TalvioDatabase> openReady();
  void closeAll();

  // The stored key, creating one when absent.
  QString key();
  // A raw connection to the file under `hexKey`, for setting up old files and checking results.
  std::unique_ptr<SqlConnection> raw(const QString& hexKey);

  std::shared_ptr<InMemorySecureStore> store_ = std::make_shared<InMemorySecureStore>();

 private:
  QTemporaryDir dir_;
  std::vector<std::shared_ptr<TalvioDatabase>> opened_;
};

// Names of the schema's tables, indexes, triggers and the full-text table.

inline void StoreTest::TearDown() { closeAll(); }

inline void StoreTest::closeAll() {
  for (auto& db : opened_) resultOf(db->close());
  opened_.clear();
}

inline std::shared_ptr<TalvioDatabase> StoreTest::open() {
  auto db = resultOf(openTalvioDatabase(directory(), store_));
  opened_.push_back(db);
  return db;
}

inline std::shared_ptr<TalvioDatabase> StoreTest::openReady() {
  auto db = open();
  resultOf(db->executor().run([](SqlConnection& c) { return c.userVersion(); }));
  return db;
}

inline QString StoreTest::key() { return resultOf(loadOrCreateDatabaseKey(*store_)).hex; }

inline std::unique_ptr<SqlConnection> StoreTest::raw(const QString& hexKey) {
  auto connection = std::make_unique<SqlConnection>(path());
  silenceSqlCipherLog(connection->handle());
  applyDatabaseKey(connection->handle(), hexKey);
  return connection;
}

inline QStringList schemaObjects(SqlConnection& db) {
  QStringList names;
  for (const SqlRow& row : db.select(QStringLiteral(
           "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' AND name NOT LIKE 'message_fts_%' "
           "AND name NOT LIKE 'message_search_%' "
           "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name"))) {
    names.append(row.text(QStringLiteral("name")));
  }
  return names;
}

}  // namespace talvio
