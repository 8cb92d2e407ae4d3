#pragma once

#include <QString>

namespace talvio {

// The per-user application support directory: the folder of the local database
// and the install marker. Throws std::runtime_error when the platform names none.
QString applicationSupportDirectory();

}  // namespace talvio
