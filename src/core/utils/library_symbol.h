#pragma once

#include "core/utils/assets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <dlfcn.h>

#include <optional>

namespace talvio {

// Looks `name` up in a library opened with dlopen and puts it in `slot`, as
// the slot's function type; false (and a null slot) when the library lacks it.
template <typename Function>
bool findSymbol(void* library, const char* name, Function& slot) {
  slot = reinterpret_cast<Function>(::dlsym(library, name));
  return slot != nullptr;
}

// Why a library could not serve a table of its calls.
struct LibraryProblem {
  // False when the library could not be loaded (`detail` is the loader's
  // error); true when it lacks a call (`detail` names the first one missing).
  bool loaded = false;
  QString detail;
};

// Opens `file` with dlopen and `flags`, then has `fill` look up each call of
// its table through the lookup it is given, as lookup(name, slot). A missing
// call closes the library again. Returns the problem, or none when every call
// was found: the library then stays open for the rest of the process.
template <typename Fill>
std::optional<LibraryProblem> openLibraryCalls(const QByteArray& file, int flags, Fill fill) {
  void* handle = ::dlopen(file.constData(), flags);
  if (!handle) {
    const char* error = ::dlerror();
    return LibraryProblem{false, QString::fromLocal8Bit(error ? error : "")};
  }
  const char* missing = nullptr;
  fill([handle, &missing](const char* name, auto& slot) {
    if (!findSymbol(handle, name, slot) && !missing) missing = name;
  });
  if (!missing) return std::nullopt;
  ::dlclose(handle);
  return LibraryProblem{true, QString::fromLatin1(missing)};
}

// Opens one of the app's modules, `file` beside the app library, and finds
// its entry point `symbol`: the module then stays open for the rest of the process.
template <typename Entry>
std::optional<LibraryProblem> openAppModule(const char* file, const char* symbol, Entry& entry) {
  const QString path = QDir(appLibraryDirectory()).filePath(QLatin1String(file));
  return openLibraryCalls(QFile::encodeName(path), RTLD_NOW | RTLD_LOCAL,
                          [symbol, &entry](const auto& find) { find(symbol, entry); });
}

}  // namespace talvio
