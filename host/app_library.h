#pragma once

#include <string>

namespace talvio::host {

// The entry point that the app library exports under the C name "talvio_app_main".
using AppEntryPoint = int (*)(int argc, char** argv);

// Loads the app library from the data folder beside the program. On failure returns
// nullptr and fills `error` with a message for the console.
AppEntryPoint loadAppLibrary(const std::string& programPath, std::string& error);

}  // namespace talvio::host
