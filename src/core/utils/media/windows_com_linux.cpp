#include "core/utils/media/windows_com.h"

namespace talvio {

// There is no COM here: answer "already initialised in the same mode".
std::int32_t WindowsCom::addApartmentReference() { return 1; }

}  // namespace talvio
