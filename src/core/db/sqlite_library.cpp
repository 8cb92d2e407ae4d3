#include "core/db/sqlite_library.h"

#include "core/config/build_defines.h"
#include "core/db/database_error.h"
#include "core/utils/library_symbol.h"

#include <QFile>

#include <dlfcn.h>

namespace talvio {

namespace {

SqliteLibrary openSqlite() {
  const QString file = sqlCipherLibraryFile();
  SqliteLibrary library{};
  // Bound as calls are first made, as a linked library would be; local, so
  // the crypto library it brings stays out of the global scope.
  const auto problem = openLibraryCalls(QFile::encodeName(file), RTLD_LAZY | RTLD_LOCAL, [&library](const auto& find) {
#define TALVIO_SQLITE_RESOLVE(member, function) find(#function, library.member);
    TALVIO_SQLITE_FUNCTIONS(TALVIO_SQLITE_RESOLVE)
#undef TALVIO_SQLITE_RESOLVE
  });
  if (problem) {
    throw SqlCipherUnavailableError(problem->loaded
                                        ? QStringLiteral("%1 lacks %2").arg(file, problem->detail)
                                        : QStringLiteral("%1 could not be loaded (%2)").arg(file, problem->detail));
  }
  return library;
}

}  // namespace

const SqliteLibrary& sqlite() {
  // A failed open throws out of the initialiser, so the next call tries again.
  static const SqliteLibrary library = openSqlite();
  return library;
}

}  // namespace talvio
