// Prints the linked SQLCipher version; the build refuses anything older than 4.
#include <sqlcipher/sqlite3.h>
#include <cstdio>

int main() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return 1;
  sqlite3_stmt* stmt = nullptr;
  int rc = 1;
  if (sqlite3_prepare_v2(db, "PRAGMA cipher_version;", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(stmt, 0);
    if (text) {
      std::printf("%s", reinterpret_cast<const char*>(text));
      rc = 0;
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rc;
}
