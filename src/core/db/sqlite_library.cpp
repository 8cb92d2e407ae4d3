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
  // Bound as calls are first made, as a linked library would be; local, so
  // the crypto library it brings stays out of the global scope.
  void* handle = ::dlopen(QFile::encodeName(file).constData(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    const char* error = ::dlerror();
    throw SqlCipherUnavailableError(
        QStringLiteral("%1 could not be loaded (%2)").arg(file, QString::fromLocal8Bit(error ? error : "")));
  }
  SqliteLibrary library{};
  const char* missing = nullptr;
#define TALVIO_SQLITE_RESOLVE(member, function) \
  if (!findSymbol(handle, #function, library.member) && !missing) missing = #function;
  TALVIO_SQLITE_FUNCTIONS(TALVIO_SQLITE_RESOLVE)
#undef TALVIO_SQLITE_RESOLVE
  if (missing) {
    ::dlclose(handle);
    throw SqlCipherUnavailableError(QStringLiteral("%1 lacks %2").arg(file, QString::fromLatin1(missing)));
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
