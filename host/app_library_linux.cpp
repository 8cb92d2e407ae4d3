#include "app_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>

namespace talvio::host {

namespace {

std::filesystem::path programDirectory(const std::string& programPath) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length > 0) {
    buffer[length] = '\0';
    return std::filesystem::path(buffer).parent_path();
  }
  return std::filesystem::absolute(programPath).parent_path();
}

}  // namespace

AppEntryPoint loadAppLibrary(const std::string& programPath, std::string& error) {
  const auto library = programDirectory(programPath) / "data" / "libapp.so";
  // The handle stays open for the life of the process. Calls are bound as they
  // are first made: binding every one of the sixty libraries it brings at
  // load costs the start a few milliseconds for calls that never come.
  void* handle = ::dlopen(library.c_str(), RTLD_LAZY | RTLD_GLOBAL);
  if (!handle) {
    error = std::string("cannot load ") + library.string() + ": " + ::dlerror();
    return nullptr;
  }
  auto* symbol = ::dlsym(handle, "talvio_app_main");
  if (!symbol) {
    error = std::string("the app library has no entry point: ") + library.string();
    return nullptr;
  }
  return reinterpret_cast<AppEntryPoint>(symbol);
}

}  // namespace talvio::host
