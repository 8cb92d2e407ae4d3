#pragma once

#include <QByteArray>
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

}  // namespace talvio
