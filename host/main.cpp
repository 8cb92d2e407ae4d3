/*
 * Loads the app library and runs its entry point, whose result becomes the exit status.
 */
#include "app_library.h"

#include <cstdio>

int main(int argc, char** argv) {
  std::string error;
  const auto entry = talvio::host::loadAppLibrary(argc > 0 ? argv[0] : "talvio", error);
  if (!entry) {
    std::fprintf(stderr, "talvio: %s\n", error.c_str());
    return 1;
  }
  return entry(argc, argv);
}
